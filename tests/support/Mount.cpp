// SPDX-License-Identifier: MIT
#include "tests/support/Mount.h"

#include "tests/support/Children.h"
#include "tests/support/Files.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace Fixtures {

// Each case ends in one of two states: m_mounted is true, or m_error says why not. A failed mount
// does not throw, so the caller has to ask mounted() before it uses the folder, and the destructor
// acts on m_mounted alone.
Mount::Mount(Kind kind, const QString &mountPoint, const QString &image, uid_t owner)
    : m_kind(kind), m_mountPoint(mountPoint)
{
    switch (kind) {
    case Kind::SmallDisk:
        m_mounted = ::mount("tmpfs", encoded(mountPoint).constData(), "tmpfs", 0, "size=12k") == 0;
        if (!m_mounted)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
        break;
    case Kind::Fat:
        mountFat(image, owner);
        break;
    case Kind::Xfs:
        mountXfs(image);
        break;
    }
}

Mount::~Mount()
{
    if (!m_mounted)
        return;
    switch (m_kind) {
    // MNT_DETACH takes the mount off its folder at once even while a file in it is still open; a
    // plain unmount would fail as busy then.
    case Kind::SmallDisk:
        ::umount2(encoded(m_mountPoint).constData(), MNT_DETACH);
        break;
    case Kind::Fat:
        // fusermount lets a user who is not root unmount a FUSE filesystem of their own. A
        // destructor cannot return the error, so it is only printed.
        if (const QString error =
                runTool(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_mountPoint});
            !error.isEmpty())
            qWarning("%s", qPrintable(error));
        break;
    case Kind::Xfs:
        (void)runTool(QStringLiteral("umount"), {m_mountPoint});
        break;
    }
}

void Mount::mountFat(const QString &image, uid_t owner)
{
    // Root mounts it for another user to use too; a user who mounts it alone
    // needs no allow_other, which /etc/fuse.conf may refuse users.
    const QString shared = ::geteuid() == 0 ? QStringLiteral("allow_other,") : QString();
    QString said;
    // m_error carries the result from step to step: each tool runs only while it is empty. The
    // size is counted in blocks of 1 KiB, so 1024 makes the 1 MiB volume.
    m_error =
        runTool(QStringLiteral("mkfs.vfat"), {QStringLiteral("-C"), image, QStringLiteral("1024")});
    if (m_error.isEmpty())
        m_error = runTool(
            QStringLiteral("fusefat"),
            {QStringLiteral("-o"),
             QStringLiteral("rw+,%1hard_remove,uid=%2,gid=%2,umask=022").arg(shared).arg(owner),
             image, m_mountPoint},
            &said);
    if (!m_error.isEmpty())
        return;
    // fusefat may end well yet leave nothing mounted.
    QProcess findmnt;
    findmnt.start(QStringLiteral("findmnt"), {QStringLiteral("-n"), QStringLiteral("-o"),
                                              QStringLiteral("FSTYPE"), m_mountPoint});
    // When nothing is mounted there, findmnt prints no type and the comparison fails, as it does
    // when findmnt is missing or takes over 30 seconds.
    m_mounted = findmnt.waitForFinished(30000) &&
                findmnt.readAllStandardOutput().trimmed() == "fuse.fusefat";
    if (!m_mounted) {
        // fusefat tells of the volume it found first; FUSE's own lines say why.
        QStringList why = said.split(u'\n').filter(QStringLiteral("fuse"));
        // Lines with "fuse" in them are preferred; when there are none, everything that was said
        // goes into the message.
        m_error = QStringLiteral("no fuse.fusefat mounted on %1; fusefat said: %2")
                      .arg(m_mountPoint, why.isEmpty() ? said : why.join(u' '));
    }
}

void Mount::mountXfs(const QString &image)
{
    QFile file(image);
    // The smallest that mkfs.xfs makes.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(300 * 1024 * 1024)) {
        m_error = QStringLiteral("cannot make the image %1").arg(image);
        return;
    }
    file.close();
    m_error =
        runTool(QStringLiteral("mkfs.xfs"), {QStringLiteral("-q"), QStringLiteral("-f"), image});
    if (m_error.isEmpty())
        m_error = runTool(QStringLiteral("mount"),
                          {QStringLiteral("-o"), QStringLiteral("loop"), image, m_mountPoint});
    // With -o loop, mount picks the loop device itself and umount frees it again, so there is no
    // device to remember here.
    m_mounted = m_error.isEmpty();
}

} // namespace Fixtures
