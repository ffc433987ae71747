// SPDX-License-Identifier: MIT
#include "FaultFixtures.h"

#include <QFile>
#include <QProcess>

namespace Faults {

namespace {

// Runs a tool to its end; false, with why in error, when it did not succeed.
bool runTool(const QString &program, const QStringList &arguments, QString &error)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        error = QStringLiteral("%1 did not run: %2").arg(program, process.errorString());
        return false;
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    error = QStringLiteral("%1 failed: %2")
                .arg(program, QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    return false;
}

} // namespace

FatVolume::FatVolume(const QString &image, const QString &mountPoint, uid_t owner)
    : m_mountPoint(mountPoint)
{
    QString listed;
    m_mounted =
        runTool(QStringLiteral("mkfs.vfat"), {QStringLiteral("-C"), image, QStringLiteral("1024")},
                m_error) &&
        runTool(QStringLiteral("fusefat"),
                {QStringLiteral("-o"),
                 QStringLiteral("rw+,allow_other,hard_remove,uid=%1,gid=%1,umask=022").arg(owner),
                 image, mountPoint},
                m_error);
    if (!m_mounted)
        return;
    // fusefat may end well yet leave nothing mounted.
    QProcess findmnt;
    findmnt.start(QStringLiteral("findmnt"), {QStringLiteral("-n"), QStringLiteral("-o"),
                                              QStringLiteral("FSTYPE"), mountPoint});
    m_mounted = findmnt.waitForFinished(30000) &&
                findmnt.readAllStandardOutput().trimmed() == "fuse.fusefat";
    if (!m_mounted)
        m_error = QStringLiteral("no fuse.fusefat mounted on %1").arg(mountPoint);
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
