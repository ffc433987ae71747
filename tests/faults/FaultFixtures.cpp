// SPDX-License-Identifier: MIT
#include "tests/faults/FaultFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace Faults {

namespace {

// Runs a tool to its end; false, with why in error, when it did not succeed.
// output gets what it wrote, standard output and error together.
bool runTool(const QString &program, const QStringList &arguments, QString &error,
             QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        error = QStringLiteral("%1 did not run: %2").arg(program, process.errorString());
        return false;
    }
    const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (output)
        *output = said;
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    error = QStringLiteral("%1 failed: %2").arg(program, said);
    return false;
}

} // namespace

QString programsUnderTest()
{
    const QString given = qEnvironmentVariable("Q9_PROGRAMS_UNDER_TEST");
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
    while (!said.contains('\n') && m_process->waitForReadyRead(10000))
        said += m_process->readAllStandardOutput();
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
    m_process->closeWriteChannel();
    m_process->waitForFinished(10000);
    return m_process->readAllStandardOutput().trimmed();
}

FatVolume::FatVolume(const QString &image, const QString &mountPoint, uid_t owner)
    : m_mountPoint(mountPoint)
{
    // Root mounts it for another user to use too; a user who mounts it alone
    // needs no allow_other, which /etc/fuse.conf may refuse users.
    const QString shared = ::geteuid() == 0 ? QStringLiteral("allow_other,") : QString();
    QString said;
    m_mounted =
        runTool(QStringLiteral("mkfs.vfat"), {QStringLiteral("-C"), image, QStringLiteral("1024")},
                m_error) &&
        runTool(QStringLiteral("fusefat"),
                {QStringLiteral("-o"),
                 QStringLiteral("rw+,%1hard_remove,uid=%2,gid=%2,umask=022").arg(shared).arg(owner),
                 image, mountPoint},
                m_error, &said);
    if (!m_mounted)
        return;
    // fusefat may end well yet leave nothing mounted.
    QProcess findmnt;
    findmnt.start(QStringLiteral("findmnt"), {QStringLiteral("-n"), QStringLiteral("-o"),
                                              QStringLiteral("FSTYPE"), mountPoint});
    m_mounted = findmnt.waitForFinished(30000) &&
                findmnt.readAllStandardOutput().trimmed() == "fuse.fusefat";
    if (!m_mounted) {
        // fusefat tells of the volume it found first; FUSE's own lines say why.
        QStringList why = said.split(u'\n').filter(QStringLiteral("fuse"));
        m_error = QStringLiteral("no fuse.fusefat mounted on %1; fusefat said: %2")
                      .arg(mountPoint, why.isEmpty() ? said : why.join(u' '));
    }
}

FatVolume::~FatVolume()
{
    QString error;
    if (m_mounted &&
        !runTool(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_mountPoint}, error))
        qWarning("%s", qPrintable(error));
}

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

quint32 seed(quint32 fallback)
{
    bool ok = false;
    const quint32 value = qEnvironmentVariable("Q9_FAULTS_SEED").toUInt(&ok);
    return ok ? value : fallback;
}

} // namespace Faults
