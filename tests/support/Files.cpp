// SPDX-License-Identifier: MIT
#include "tests/support/Files.h"
#include "tests/support/Bytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

namespace Fixtures {

// Writes and reads files for the tests and records how a folder stands on disk, so that two
// moments can be compared. snapshot lists names with namesIn and fills one Entry for each through
// entryAt, which uses lstat and, for plain files, readFile. differences then compares two such
// maps by name and puts what changed into words. The last two functions look instead at this
// process's own descriptors, through /proc/self/fd.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure, and flush() hands Qt's buffer to the system here, so that
    // an error such as a full disk is reported rather than lost when the file closes. An existing
    // file is emptied and keeps its inode and mode.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

bool putFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    // The mode is set last, so that one without write permission does not stop the writing, and by
    // chmod, which the umask does not alter.
    return writeFile(path, bytes) && ::chmod(encoded(path).constData(), mode) == 0;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll();
    // An empty file reads as a null array otherwise.
    return bytes.isNull() ? QByteArray("") : bytes;
}

QByteArray fileBytes(const QString &path)
{
    const QByteArray bytes = readFile(path);
    return bytes.isNull() ? QByteArray("<cannot be read>") : bytes;
}

QStringList namesIn(const QString &folder)
{
    QStringList names;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << base.relativeFilePath(it.next());
    // The iterator gives names in no fixed order; sorting makes two lists of the same folder
    // comparable.
    names.sort();
    return names;
}

bool Entry::operator==(const Entry &other) const
{
    // The change time is what gives away a file rewritten with the same bytes and its modification
    // time put back, since a program cannot simply set it.
    return exists == other.exists && mode == other.mode && size == other.size &&
           inode == other.inode && modifiedNs == other.modifiedNs && changedNs == other.changedNs &&
           bytes == other.bytes;
}

Entry entryAt(const QString &path)
{
    Entry entry;
    struct stat st;
    // Any failure of lstat, not only a missing name, gives an Entry whose exists is false.
    if (::lstat(encoded(path).constData(), &st) != 0)
        return entry;
    entry.exists = true;
    entry.mode = st.st_mode;
    entry.size = st.st_size;
    entry.inode = st.st_ino;
    // Seconds and nanoseconds become one number: 12 s and 5 ns give 12000000005.
    entry.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    entry.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    // Only plain files are read: reading a link would give its target's bytes, and opening a FIFO
    // could block.
    if (S_ISREG(st.st_mode))
        entry.bytes = readFile(path);
    return entry;
}

namespace {

QString seconds(qint64 ns)
{
    // The fraction is padded to nine digits, so 12000000005 prints as 12.000000005 and not as
    // 12.5.
    return QStringLiteral("%1.%2").arg(ns / 1000000000).arg(ns % 1000000000, 9, 10, QChar(u'0'));
}

} // namespace

QString Entry::describe() const
{
    if (!exists)
        return QStringLiteral("absent");
    const char *kind = S_ISREG(mode)   ? "file"
                       : S_ISDIR(mode) ? "folder"
                       : S_ISLNK(mode) ? "link"
                                       : "other";
    // The mask leaves the permission bits with setuid, setgid and sticky, shown as four octal
    // digits: 0100644 prints as 0644. The kind is already told by the word in front.
    QString line = QStringLiteral("%1 mode %2 size %3 inode %4 mtime %5 ctime %6")
                       .arg(QLatin1String(kind))
                       .arg(mode & 07777, 4, 8, QChar(u'0'))
                       .arg(size)
                       .arg(inode)
                       .arg(seconds(modifiedNs), seconds(changedNs));
    if (S_ISREG(mode)) {
        line +=
            u' ' + (bytes.isNull()
                        ? QStringLiteral("<cannot be read>")
                        : QString::fromLatin1(
                              QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
    }
    return line;
}

Snapshot snapshot(const QString &folder, FolderTimes folderTimes)
{
    Snapshot entries;
    const QDir base(folder);
    // The folder itself first: an entry made and removed again shows there.
    for (const QString &name : QStringList{QStringLiteral(".")} + namesIn(folder)) {
        Entry entry = entryAt(base.filePath(name));
        // Zeroed times compare equal only with other zeroed ones, so both snapshots of a
        // comparison need the same FolderTimes.
        if (folderTimes == FolderTimes::Ignored && S_ISDIR(entry.mode))
            entry.modifiedNs = entry.changedNs = 0;
        entries.insert(name, entry);
    }
    return entries;
}

QString differences(const Snapshot &before, const Snapshot &after)
{
    QStringList lines;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const Entry now = after.value(it.key());
        // A name can be in the map and still not exist, when the entry vanished between the
        // listing and its lstat.
        if (!after.contains(it.key()) || !now.exists) {
            lines << QStringLiteral("%1 is gone").arg(it.key());
            continue;
        }
        const Entry &was = it.value();
        if (now == was)
            continue;
        QStringList what;
        if (now.mode != was.mode)
            what << QStringLiteral("mode %1 -> %2").arg(was.mode, 0, 8).arg(now.mode, 0, 8);
        if (now.size != was.size)
            what << QStringLiteral("size %1 -> %2").arg(was.size).arg(now.size);
        if (now.inode != was.inode)
            what << QStringLiteral("inode %1 -> %2").arg(was.inode).arg(now.inode);
        if (now.modifiedNs != was.modifiedNs)
            what << QStringLiteral("modified");
        if (now.changedNs != was.changedNs)
            what << QStringLiteral("changed");
        if (now.bytes != was.bytes)
            what << QStringLiteral("bytes: %1")
                        .arg(QString::fromLatin1(difference(now.bytes, was.bytes)));
        lines
            << QStringLiteral("%1 was touched (%2)").arg(it.key(), what.join(QStringLiteral(", ")));
    }
    // Names in both maps were dealt with above, so this pass looks only for those that the first
    // map lacks.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            lines << QStringLiteral("%1 is new").arg(it.key());
    }
    return lines.join(QStringLiteral("; "));
}

QString describe(const Snapshot &entries)
{
    QStringList lines;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        lines << it.key() + QStringLiteral(": ") + it.value().describe();
    return lines.join(u'\n');
}

int openDescriptorCount()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    // The names "." and ".." are left out. The descriptor that opendir holds is itself listed, in
    // every call alike, so it cancels out when two counts are compared.
    while (const dirent *entry = ::readdir(dir))
        count += entry->d_name[0] != '.';
    ::closedir(dir);
    return count;
}

bool openInProcess(const QString &path)
{
    // The links in /proc/self/fd show resolved paths, so path has its own links resolved before
    // the two are compared.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    const auto names = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (QFileInfo(fds.filePath(name)).symLinkTarget() == target)
            return true;
    }
    return false;
}

} // namespace Fixtures
