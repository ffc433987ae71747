#pragma once

#include <Fixtures.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

// Helpers of the fault tests on top of the shared fixtures: the process's
// memory figures and the seed of a random run.
namespace Faults {

// A figure of /proc/self/status in KiB, such as "VmRSS" or "VmHWM"; -1 if
// there is none.
qint64 statusKiB(const char *field);

// Q9_FAULTS_SEED when set, so that a failing run can be repeated, else
// fallback.
quint32 seed(quint32 fallback);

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
