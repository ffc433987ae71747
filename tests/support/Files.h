// SPDX-License-Identifier: MIT
#pragma once

// Files and folders as they stand on disk: writing and reading them, the
// names under a folder, snapshots that show what a step touched, and the
// files this process holds open.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace Fixtures {

QByteArray encoded(const QString &path);

bool writeFile(const QString &path, const QByteArray &bytes);
// writeFile, then the file's mode.
bool putFile(const QString &path, const QByteArray &bytes, mode_t mode);
// The file's bytes: null when it cannot be read, empty but not null when the
// file is.
QByteArray readFile(const QString &path);
// The file's bytes, or "<cannot be read>", for comparisons that must fail on
// a file that cannot be read.
QByteArray fileBytes(const QString &path);

// The names under folder, hidden ones and those in subfolders too, relative
// to it and sorted. Links are not followed, so a link shows as itself.
QStringList namesIn(const QString &folder);

// An entry as it stands on disk, with what marks it as touched: its kind and
// mode, size, inode, modification and change times, and a plain file's bytes.
// Links are not followed.
struct Entry
{
    bool exists = false;
    quint32 mode = 0; // st_mode: kind and permission bits
    qint64 size = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    QByteArray bytes; // a plain file's; null for anything else
    bool operator==(const Entry &other) const;
    // One line: kind, mode, size, inode, times and a digest of the bytes.
    QString describe() const;
};
Entry entryAt(const QString &path);

// The folder itself (by the name ".") and every entry under it (namesIn), by
// relative name. A save may make and remove a temporary file beside its
// target, which changes only the times of the folder it lies in; with
// FolderTimes::Ignored the times of folders are left out, so that only
// what stays shows.
enum class FolderTimes { Compared, Ignored };
using Snapshot = QMap<QString, Entry>;
Snapshot snapshot(const QString &folder, FolderTimes folderTimes = FolderTimes::Compared);
// A readable account of how two snapshots differ, naming what changed in
// each entry; empty when they agree.
QString differences(const Snapshot &before, const Snapshot &after);
// Each entry on a line of its own, for the log.
QString describe(const Snapshot &entries);

// How many descriptors this process has open, -1 when /proc cannot tell.
int openDescriptorCount();
// Whether some descriptor of this process is open on the file.
bool openInProcess(const QString &path);

} // namespace Fixtures
