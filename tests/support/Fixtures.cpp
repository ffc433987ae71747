#include "Fixtures.h"

#include <Layout.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Fixtures {

QByteArray store()
{
    return QByteArray(reinterpret_cast<const char *>(Layout.data()), LayoutSize);
}

void setStore(const QByteArray &bytes)
{
    Q_ASSERT(bytes.size() == LayoutSize);
    std::memcpy(Layout.data(), bytes.constData(), LayoutSize);
}

const QStringList &pictureFiles()
{
    static const QStringList names = {
        "qmark.bmp",     "block.bmp",    "bumprlarge.bmp", "goal.bmp",       "1up.bmp",
        "up.bmp",        "down.bmp",     "rblock.bmp",     "roundblock.bmp", "glass.bmp",
        "glass2.bmp",    "glass3.bmp",   "glass4.bmp",     "ring.bmp",       "emerald1.bmp",
        "emerald2.bmp",  "emerald3.bmp", "emerald4.bmp",   "emerald5.bmp",   "emerald6.bmp",
        "ghostblock.bmp"};
    return names;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

bool putFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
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

bool Entry::operator==(const Entry &other) const
{
    return exists == other.exists && mode == other.mode && size == other.size &&
           inode == other.inode && modifiedNs == other.modifiedNs && changedNs == other.changedNs &&
           bytes == other.bytes;
}

Entry entryAt(const QString &path)
{
    Entry entry;
    struct stat st;
    if (::lstat(encoded(path).constData(), &st) != 0)
        return entry;
    entry.exists = true;
    entry.mode = st.st_mode;
    entry.size = st.st_size;
    entry.inode = st.st_ino;
    entry.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    entry.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    if (S_ISREG(st.st_mode))
        entry.bytes = readFile(path);
    return entry;
}

Snapshot snapshot(const QString &folder)
{
    Snapshot entries;
    const QDir base(folder);
    for (const QString &name : namesIn(folder))
        entries.insert(name, entryAt(base.filePath(name)));
    return entries;
}

QString differences(const Snapshot &before, const Snapshot &after)
{
    QStringList lines;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            lines << QStringLiteral("%1 is gone").arg(it.key());
        else if (!(after.value(it.key()) == it.value()))
            lines << QStringLiteral("%1 was touched").arg(it.key());
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            lines << QStringLiteral("%1 is new").arg(it.key());
    }
    return lines.join(QStringLiteral("; "));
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
        m_ok = true;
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
    // Small writes, so that the last one takes whatever room is left.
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

int openDescriptorCount()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(dir))
        count += entry->d_name[0] != '.';
    ::closedir(dir);
    return count;
}

bool openInProcess(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    const auto names = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (QFileInfo(fds.filePath(name)).symLinkTarget() == target)
            return true;
    }
    return false;
}

ChildRun runChild(const QString &program, const QStringList &arguments,
                  const QMap<QString, QString> &variables, const QString &workingDirectory,
                  int timeoutMs)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        environment.insert(it.key(), it.value());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty())
        child.setWorkingDirectory(workingDirectory);
    child.start(program, arguments);

    ChildRun run;
    run.started = child.waitForStarted();
    if (run.started) {
        run.finished = child.waitForFinished(timeoutMs);
        if (!run.finished) {
            // Said before the kill, which would report a crash instead.
            run.error = child.errorString();
            child.kill();
            child.waitForFinished(10000);
        }
        run.exitStatus = child.exitStatus();
        run.exitCode = child.exitCode();
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    if (run.error.isEmpty() && child.error() != QProcess::UnknownError)
        run.error = child.errorString();
    return run;
}

} // namespace Fixtures
