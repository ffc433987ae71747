// SPDX-License-Identifier: MIT
#pragma once

#include "tests/support/Bytes.h"
#include "tests/support/Children.h"
#include "tests/support/Files.h"
#include "tests/support/Mount.h"
#include "tests/support/Privileges.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>

// Helpers of the fault tests on top of the shared fixtures (included here for
// every fault test): the process's memory figures, the seed of a random run,
// the programs under test and a lease held by another program.
namespace Faults {

// A figure of /proc/self/status in KiB, such as "VmRSS" or "VmHWM"; -1 if
// there is none.
qint64 statusKiB(const char *field);

// Q9_FAULTS_SEED when set, so that a failing run can be repeated, else
// fallback.
quint32 seed(quint32 fallback);

// The program name (q9layout, q9_save_loop, ...) of the build under test:
// beside the test, or in the folder that Q9_PROGRAMS_UNDER_TEST names, so
// that a table can be run against another build's programs as well.
QString programsUnderTest();
QString programUnderTest(const char *name);

// A program of the fault tests (lease_holder.c) holding a lease on path, as
// a file server does: a read lease, or a write lease with write set. It lets
// go when another opener breaks it, or when finish() closes its standard
// input; finish() gives what it said then ("kept" or "broken"). Killed at the
// end of the scope if still running.
class LeaseHolder
{
public:
    LeaseHolder(const QString &program, const QString &path, bool write);
    ~LeaseHolder();
    LeaseHolder(const LeaseHolder &) = delete;
    LeaseHolder &operator=(const LeaseHolder &) = delete;

    // Whether it holds the lease; error() says why not.
    bool holding() const { return m_holding; }
    const QString &error() const { return m_error; }
    QByteArray finish();

private:
    std::unique_ptr<QProcess> m_process;
    bool m_holding = false;
    QString m_error;
};

// Whether this build runs under AddressSanitizer, whose quarantine keeps
// freed memory resident on purpose.
constexpr bool underAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

} // namespace Faults
