#include "FaultFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Faults {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QByteArray pattern(quint32 seed, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = seed * 2654435761u + 0x9E3779B9u;
    for (qsizetype i = 0; i < size; ++i) {
        // xorshift: cheap, and different for every seed
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(1 + state % 255);
    }
    return bytes;
}

bool putFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return ::chmod(encoded(path).constData(), mode) == 0;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot be read>");
}

QByteArray difference(const QByteArray &actual, const QByteArray &expected)
{
    if (actual == expected)
        return {};
    const qsizetype common = std::min(actual.size(), expected.size());
    qsizetype at = 0;
    while (at < common && actual[at] == expected[at])
        ++at;
    QByteArray text = "sizes " + QByteArray::number(actual.size()) + " and " +
                      QByteArray::number(expected.size()) + " (actual, expected)";
    if (at < common)
        text += ", first difference at offset " + QByteArray::number(at) + ": 0x" +
                QByteArray::number(quint8(actual[at]), 16) + " instead of 0x" +
                QByteArray::number(quint8(expected[at]), 16);
    return text;
}

QStringList namesIn(const QString &folder)
{
    QStringList names;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << base.relativeFilePath(it.next());
    names.sort();
    return names;
}

QStringList snapshot(const QString &folder, bool withFolderTimes)
{
    QStringList lines;
    const QDir base(folder);
    // The folder itself first: an entry made and removed again shows there.
    for (const QString &name : QStringList{QStringLiteral(".")} + namesIn(folder)) {
        const QString path = base.filePath(name);
        struct stat st;
        if (::lstat(encoded(path).constData(), &st) != 0) {
            lines << name + QStringLiteral(": gone while listed");
            continue;
        }
        const char *kind = S_ISREG(st.st_mode)   ? "file"
                           : S_ISDIR(st.st_mode) ? "folder"
                           : S_ISLNK(st.st_mode) ? "link"
                                                 : "other";
        QString line = QStringLiteral("%1: %2 mode %3 size %4 inode %5")
                           .arg(name, QLatin1String(kind))
                           .arg(st.st_mode & 07777, 4, 8, QChar(u'0'))
                           .arg(qint64(st.st_size))
                           .arg(quint64(st.st_ino));
        if (withFolderTimes || !S_ISDIR(st.st_mode))
            line += QStringLiteral(" mtime %1.%2")
                        .arg(qint64(st.st_mtim.tv_sec))
                        .arg(qint64(st.st_mtim.tv_nsec), 9, 10, QChar(u'0'));
        if (S_ISREG(st.st_mode))
            line +=
                u' ' +
                QString::fromLatin1(
                    QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha1).toHex());
        lines << line;
    }
    return lines;
}

bool giveToNobody(const QString &folder)
{
    if (::geteuid() != 0)
        return true;
    const QDir base(folder);
    QStringList paths{folder};
    for (const QString &name : namesIn(folder))
        paths << base.filePath(name);
    for (const QString &path : std::as_const(paths)) {
        if (::lchown(encoded(path).constData(), NobodyUid, NobodyGid) != 0)
            return false;
    }
    return true;
}

int openError(const QString &path, int flags)
{
    const int fd = ::open(encoded(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

Unprivileged::Unprivileged()
{
    if (::geteuid() != 0) {
        m_ok = true; // already an ordinary user
        return;
    }
    m_wasRoot = true;
    m_groups.resize(std::max(0, ::getgroups(0, nullptr)));
    if (::getgroups(int(m_groups.size()), m_groups.data()) < 0)
        m_groups.clear();
    m_ok = ::setgroups(0, nullptr) == 0 && ::setresgid(NobodyGid, NobodyGid, 0) == 0 &&
           ::setresuid(NobodyUid, NobodyUid, 0) == 0 && ::geteuid() == NobodyUid;
}

Unprivileged::~Unprivileged()
{
    if (!m_wasRoot)
        return;
    const bool back = ::setresuid(0, 0, 0) == 0 && ::setresgid(0, 0, 0) == 0 &&
                      ::setgroups(m_groups.size(), m_groups.data()) == 0;
    if (!back)
        qFatal("could not become root again: %s", std::strerror(errno));
}

SmallDisk::SmallDisk(const QString &folder) : m_folder(encoded(folder))
{
    m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=12k") == 0;
    m_error = m_mounted ? 0 : errno;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(m_folder.constData(), MNT_DETACH);
}

bool fillDisk(const QString &path)
{
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray chunk(512, 'f');
    ssize_t written;
    do {
        written = ::write(fd, chunk.constData(), size_t(chunk.size()));
    } while (written > 0 || (written < 0 && errno == EINTR));
    const bool full = written < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

qint64 freeBytes(const QString &folder)
{
    struct statvfs vfs;
    if (::statvfs(encoded(folder).constData(), &vfs) != 0)
        return -1;
    return qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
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
