// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace Fixtures {

// A filesystem of the test's own mounted on the folder mountPoint, and
// unmounted at the end of the scope; mounted() tells whether it is, and
// error() why not.
class Mount
{
public:
    enum class Kind {
        // A 12 KiB tmpfs, three pages: room for an old layout file and a
        // filler, so that a new file of 4096 bytes cannot be written there.
        // Only root may mount it (RootFor::FilesAndMounts).
        SmallDisk,
        // A FAT volume of 1 MiB in the file image, made with mkfs.vfat and
        // mounted through FUSE (fusefat), its files shown as owner's; mounted
        // by root, it is open to every user. It needs /dev/fuse, which a user
        // may be refused. Files removed while open go at once (hard_remove):
        // otherwise FUSE keeps them under hidden names, which on fusefat show
        // as "~1", "~2", ... and stay.
        Fat,
        // An xfs filesystem, which keeps a project ID in every inode, in a
        // sparse image file on a loop device. Needs real root.
        Xfs,
    };

    Mount(Kind kind, const QString &mountPoint, const QString &image = QString(), uid_t owner = 0);
    ~Mount();
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;

    bool mounted() const { return m_mounted; }
    const QString &error() const { return m_error; }

private:
    void mountFat(const QString &image, uid_t owner);
    void mountXfs(const QString &image);

    Kind m_kind;
    QString m_mountPoint;
    bool m_mounted = false;
    QString m_error;
};

} // namespace Fixtures
