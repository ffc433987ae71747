// SPDX-License-Identifier: MIT
#pragma once

// Whom a test row acts as, and the one rule for rows that need root or other
// users: as root they run here; otherwise they run again as root of a user
// namespace of their own, or skip and say why.

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <optional>
#include <sys/types.h>
#include <vector>

namespace Fixtures {

constexpr uid_t NobodyUid = 65534;
constexpr gid_t NobodyGid = 65534;

// Whom a row acts as: the process as it is, an ordinary user, or root.
enum class Who { Current, Unprivileged, Root };

// Whether this process is root of the system, rather than an ordinary user
// or root of a user namespace that rowRunsAsRoot made.
bool reallyRoot();

// Whether this process may give files to users other than itself and act as
// one of them: root of the system, or root of a user namespace that maps
// more ids than its own (the ranges of /etc/subuid and /etc/subgid).
bool otherUsersMapped();

// The ordinary user that rows of Who::Unprivileged act as: nobody where this
// process may act as another user, else the user it runs as.
uid_t userUid();
gid_t userGid();

// What a row needs root for: to pass permission bits of the user's own
// files; to mount a small disk too; or to give files to other users and act
// as one of them (which mounts may go with as well).
enum class RootFor { Files, FilesAndMounts, OtherUsers };

// The one rule for a test row that needs root: it never fails for lack of
// root. Where this process has what need asks for, the row goes on here:
// true. Otherwise the row runs once more in a copy of this test program as
// root of a new user namespace (unshare --map-root-user --user, with --mount
// for mounts; for other users the ranges of /etc/subuid and /etc/subgid are
// mapped as ids 1 and up, through newuidmap and newgidmap), where root
// passes the permission bits of the user's own files as real root does, and
// the row takes that run's outcome: it passes, fails with the run's output,
// or skips with the run's reason. Where no such namespace can be made the
// row skips and says why; a run that crashes, hangs or ends without the row's
// outcome fails it. Then it returns false and the row returns at once.
bool rowRunsAsRoot(RootFor need = RootFor::Files);

// Where this process may act as another user, hands folder and all in it to
// nobody, as an ordinary user's own files are; the current user otherwise
// keeps them.
bool giveToNobody(const QString &folder);

// The error with which the current user's open(path, flags) fails, or 0, so
// that a permission case shows it tests the rule it means to and not a
// fixture mistake.
int openError(const QString &path, int flags);

// Acts as the ordinary user nobody until the end of the scope. The real ids
// change as well as the effective ones, as access() checks the real ones;
// root stays the saved id so that it can be taken back even when a check
// fails. A process that is not root already is an ordinary user.
class Unprivileged
{
public:
    Unprivileged();
    ~Unprivileged();
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

    bool ok() const { return m_ok; }
    bool wasRoot() const { return m_wasRoot; }

private:
    bool m_ok = false;
    bool m_wasRoot = false;
    std::vector<gid_t> m_groups;
};

// Acts as who until the end of the scope or until end(): an Unprivileged
// for Who::Unprivileged, the process as it is otherwise. ok() tells whether
// the process now is who it should be (an ordinary user, or root), so that
// a row never passes as someone else:
//     ActAs acting(who);
//     QVERIFY2(acting.ok(), acting.failure());
class ActAs
{
public:
    explicit ActAs(Who who);
    ActAs(const ActAs &) = delete;
    ActAs &operator=(const ActAs &) = delete;

    bool ok() const { return m_failure.isEmpty(); }
    // Why the process is not who it should be; empty when it is.
    const char *failure() const { return m_failure.constData(); }
    // Back to who the process was, before the end of the scope.
    void end() { m_user.reset(); }

private:
    std::optional<Unprivileged> m_user;
    QByteArray m_failure;
};

// Writes a new file at path until the disk refuses more; true when it ended
// that way.
bool fillDisk(const QString &path);
qint64 freeBytes(const QString &folder);

} // namespace Fixtures

Q_DECLARE_METATYPE(Fixtures::Who)
