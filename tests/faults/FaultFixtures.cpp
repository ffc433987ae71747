// SPDX-License-Identifier: MIT
#include "tests/faults/FaultFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

namespace Faults {

QString programsUnderTest()
{
    const QString given = qEnvironmentVariable("Q9_PROGRAMS_UNDER_TEST");
    // A variable set to an empty string counts as unset, so the test's own folder is used.
    return given.isEmpty() ? QCoreApplication::applicationDirPath() : given;
}

QString programUnderTest(const char *name)
{
    return programsUnderTest() + u'/' + QLatin1String(name);
}

LeaseHolder::LeaseHolder(const QString &program, const QString &path, bool write)
    : m_process(std::make_unique<QProcess>())
{
    QStringList arguments{path};
    if (write)
        arguments << QStringLiteral("write");
    m_process->start(program, arguments);
    if (!m_process->waitForStarted(10000)) {
        m_error = m_process->errorString();
        return;
    }
    QByteArray said;
    // Ends at the first newline, or when the program exits or stays silent for 10 seconds; a
    // partial line is then left in said for the error text.
    while (!said.contains('\n') && m_process->waitForReadyRead(10000))
        said += m_process->readAllStandardOutput();
    // The match is exact: "leased" and "broken" arriving in one read count as not holding.
    m_holding = said == "leased\n";
    if (!m_holding)
        m_error = QString::fromLocal8Bit(said + m_process->readAllStandardError()).trimmed();
}

LeaseHolder::~LeaseHolder()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(10000);
    }
}

QByteArray LeaseHolder::finish()
{
    // End of input makes lease_holder print "kept"; if the lease was broken earlier, it has
    // already exited and its "broken" is still buffered here.
    m_process->closeWriteChannel();
    m_process->waitForFinished(10000);
    return m_process->readAllStandardOutput().trimmed();
}

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        // With field "VmRSS", a line "VmRSS:   1234 kB" is cut to "1234 kB" and gives 1234.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

quint32 seed(quint32 fallback)
{
    bool ok = false;
    const quint32 value = qEnvironmentVariable("Q9_FAULTS_SEED").toUInt(&ok);
    // Unset or non-numeric text leaves ok false, while "0" is a valid seed.
    return ok ? value : fallback;
}

} // namespace Faults
