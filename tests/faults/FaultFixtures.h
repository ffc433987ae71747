#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <vector>

// Helpers shared by the fault tests: files and folders as they stand on disk,
// acting as an ordinary user, a full disk and the process's memory figures.
namespace Faults {

constexpr uid_t NobodyUid = 65534;
constexpr gid_t NobodyGid = 65534;

QByteArray encoded(const QString &path);

// Pseudo-random bytes from seed, never 0, so that a byte that stays 0 or
// lands at the wrong offset shows.
QByteArray pattern(quint32 seed, qsizetype size);

bool putFile(const QString &path, const QByteArray &bytes, mode_t mode);
// The file's bytes, or "<cannot be read>".
QByteArray fileBytes(const QString &path);
// Where two byte strings part, for a failure message; empty when equal.
QByteArray difference(const QByteArray &actual, const QByteArray &expected);

// The folder (".") and every entry under it, hidden ones too, one line each: its name, kind,
// mode, size, inode and modification time, and for a file a digest of its
// bytes. Links are not followed. Folder times show entries that were made
// and removed again, so they are left out when such files are allowed.
QStringList snapshot(const QString &folder, bool withFolderTimes);
// The names under folder, hidden ones too, sorted.
QStringList namesIn(const QString &folder);

// As root, hands folder and all in it to nobody, as an ordinary user's own
// files are; the current user otherwise keeps them.
bool giveToNobody(const QString &folder);

// The error with which the current user's open(path, flags) fails, or 0, so
// that a permission case shows it tests what it means to.
int openError(const QString &path, int flags);

// Acts as the ordinary user nobody until the end of the scope. The real ids
// change as well as the effective ones, as access() checks the real ones;
// root stays the saved id so that it can be taken back.
class Unprivileged
{
public:
    Unprivileged();
    ~Unprivileged();
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
    bool m_wasRoot = false;
    std::vector<gid_t> m_groups;
};

// A tmpfs of 12 KiB on folder, unmounted at the end of the scope.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &folder);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

// Writes a new file at path until the disk refuses more; true when it ended
// that way.
bool fillDisk(const QString &path);
qint64 freeBytes(const QString &folder);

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
