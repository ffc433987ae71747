// SPDX-License-Identifier: MIT
#include "tests/support/Privileges.h"
#include "tests/support/Children.h"
#include "tests/support/Files.h"

#include "fileservice/SystemCalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Fixtures {

namespace {

// Set in the environment of a row run again in a user namespace.
constexpr char RootRerunVariable[] = "Q9_TEST_ROW_RERUN_AS_ROOT";

// Ids that the rows give files to or act as, besides root: daemon in access
// lists, the group users, other owners and nobody. A namespace for other
// users must map them all.
constexpr quint64 HighestIdUsed = NobodyUid;

// The reason of the line "SKIP   : Class::function(tag) reason" of output,
// or a null string when row did not skip.
QString skipReason(const QString &output, const QString &row)
{
    // For the row "::copy(root)", the line "SKIP   : Files::copy(root) no space" gives "no space":
    // everything behind the row's name.
    for (const QString &line : output.split(u'\n')) {
        if (line.startsWith(QLatin1String("SKIP   : ")) && line.contains(row))
            return line.mid(line.indexOf(row) + row.size()).trimmed();
    }
    // Null rather than just empty: rowRunsAsRoot tells a row that did not skip by isNull().
    return QString();
}

bool passed(const QString &output, const QString &row)
{
    for (const QString &line : output.split(u'\n')) {
        // The row has to end the line, and it starts with "::", so "::copy(a)" is not taken for
        // "::recopy(a)" or "::copy(ab)".
        if (line.startsWith(QLatin1String("PASS   : ")) && line.endsWith(row))
            return true;
    }
    return false;
}

// How many ids the map of this process's user namespace holds ("uid_map" or
// "gid_map"): one for a namespace of unshare --map-root-user alone.
quint64 idsMapped(const char *map)
{
    QFile file(QStringLiteral("/proc/self/") + QLatin1String(map));
    // A map that cannot be read counts as no ids, so otherUsersMapped() then says no.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    quint64 ids = 0;
    // A line holds the first id inside, the first id outside and the count, padded with spaces.
    // The lines "0 1000 1" and "1 100000 65536" add up to 65537; the empty piece after the last
    // newline adds 0.
    for (const QByteArray &line : file.readAll().split('\n'))
        ids += line.simplified().split(' ').value(2).toULongLong();
    return ids;
}

// The first range of the user's in /etc/subuid or /etc/subgid, as
// "<first>,<count>", or why there is none of HighestIdUsed ids at least.
bool subordinateRange(const QString &file, const QString &name, quint32 id, QString &range)
{
    QFile ranges(file);
    if (!ranges.open(QIODevice::ReadOnly)) {
        range = QStringLiteral("%1 cannot be read (%2)").arg(file, ranges.errorString());
        return false;
    }
    for (const QByteArray &line : ranges.readAll().split('\n')) {
        // A line is "user:first:count", and the user may stand there by name or by number.
        // "ann:100000:65536" gives the range "100000,65536".
        const QList<QByteArray> fields = line.trimmed().split(':');
        if (fields.size() != 3 ||
            (QString::fromLocal8Bit(fields[0]) != name && fields[0] != QByteArray::number(id)))
            continue;
        // The range is mapped from id 1 up, so HighestIdUsed ids just reach HighestIdUsed: 65534
        // ids cover 1 to 65534. The first line for the user decides; a later, larger range is not
        // looked at.
        if (fields[2].toULongLong() < HighestIdUsed) {
            range = QStringLiteral("the range of %1 in %2 holds %3 ids, and the rows use ids "
                                   "up to %4")
                        .arg(name, file, QString::fromLatin1(fields[2]))
                        .arg(HighestIdUsed);
            return false;
        }
        range = QString::fromLatin1(fields[1] + ',' + fields[2]);
        return true;
    }
    range = QStringLiteral("%1 holds no range of ids for the user %2 (as root: usermod "
                           "--add-subuids 100000-165535 --add-subgids 100000-165535 %2)")
                .arg(file, name);
    return false;
}

// The arguments of unshare that make a namespace as need asks for, or false
// with why none can be made here.
bool namespaceArguments(RootFor need, QStringList &arguments, QString &why)
{
    arguments = QStringList{QStringLiteral("--map-root-user"), QStringLiteral("--user")};
    // Mounting takes root in a mount namespace that belongs to the new user namespace, so the user
    // namespace alone does for files only.
    if (need != RootFor::Files)
        arguments << QStringLiteral("--mount");
    if (need == RootFor::OtherUsers) {
        // An ordinary user may map only their own id directly; a map with more ids has to be
        // written by these two privileged helpers.
        for (const char *tool : {"newuidmap", "newgidmap"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
                why = QStringLiteral("%1 is missing (package uidmap)").arg(QLatin1String(tool));
                return false;
            }
        }
        // A user without a passwd entry has an empty name here and can still be found by number.
        const passwd *user = ::getpwuid(::getuid());
        const QString name = user ? QString::fromLocal8Bit(user->pw_name) : QString();
        QString users, groups;
        // The last argument comes back as the range on success and as the reason on failure, hence
        // the copy into why.
        if (!subordinateRange(QStringLiteral("/etc/subuid"), name, ::getuid(), users)) {
            why = users;
            return false;
        }
        // /etc/subgid is also keyed by the user, not by a group, so the user id is right here too.
        if (!subordinateRange(QStringLiteral("/etc/subgid"), name, ::getuid(), groups)) {
            why = groups;
            return false;
        }
        // Ids 1 and up; 0 is the user, as --map-root-user makes it.
        const QStringList u = users.split(u','), g = groups.split(u',');
        // The three numbers are the first id outside, the first id inside and the count:
        // "100000,1,65536" shows the outer ids 100000 to 165535 as 1 to 65536.
        arguments << QStringLiteral("--map-users=%1,1,%2").arg(u[0], u[1])
                  << QStringLiteral("--map-groups=%1,1,%2").arg(g[0], g[1]);
    }
    // A namespace that cannot be made shows here rather than as a child that
    // never starts its tests, which is then the child's fault.
    const ChildRun probe = runChild(
        QStringLiteral("unshare"),
        arguments + QStringList{QStringLiteral("cat"), QStringLiteral("/proc/self/uid_map")}, {},
        QString(), 30000);
    const QStringList lines = probe.output.trimmed().split(u'\n');
    // The map that cat prints has one line for root and, for other users, a second one for the
    // range. Counting the lines catches an unshare that succeeded but mapped less than was asked
    // for.
    const bool made = probe.finished && probe.exitStatus == QProcess::NormalExit &&
                      probe.exitCode == 0 && lines.size() == (need == RootFor::OtherUsers ? 2 : 1);
    if (!made) {
        why = QStringLiteral("'unshare %1' made no such namespace: %2")
                  .arg(arguments.join(u' '), (probe.output + probe.error).trimmed());
        return false;
    }
    return true;
}

} // namespace

bool reallyRoot()
{
    // Root of a user namespace has the effective id 0 as well, so the variable that rowRunsAsRoot
    // sets for its child tells the two apart.
    return ::geteuid() == 0 && !qEnvironmentVariableIsSet(RootRerunVariable);
}

bool otherUsersMapped()
{
    // Ids 0 to 65534 are 65535 ids, hence more than HighestIdUsed. Root's own id plus the smallest
    // range that subordinateRange accepts, 1 + 65534, is just enough.
    return ::geteuid() == 0 && idsMapped("uid_map") > HighestIdUsed &&
           idsMapped("gid_map") > HighestIdUsed;
}

uid_t userUid()
{
    return otherUsersMapped() ? NobodyUid : ::getuid();
}

gid_t userGid()
{
    return otherUsersMapped() ? NobodyGid : ::getgid();
}

bool rowRunsAsRoot(RootFor need)
{
    const bool here = need == RootFor::OtherUsers ? otherUsersMapped() : ::geteuid() == 0;
    if (here)
        return true;
    const char *needs = need == RootFor::OtherUsers ? "needs other users" : "needs root";
    // This is already the second run. Failing here, instead of starting another namespace, keeps
    // the program from starting itself without end.
    if (qEnvironmentVariableIsSet(RootRerunVariable)) {
        QTest::qFail(qPrintable(QStringLiteral("%1, which the user namespace did not give")
                                    .arg(QLatin1String(needs))),
                     __FILE__, __LINE__);
        return false;
    }
    QStringList arguments;
    QString why;
    if (!namespaceArguments(need, arguments, why)) {
        QTest::qSkip(
            qPrintable(QStringLiteral("%1; not root, and %2").arg(QLatin1String(needs), why)),
            __FILE__, __LINE__);
        return false;
    }
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // Qt Test runs a single row when given "function:tag". The same row reads "::function(tag)" in
    // its output, which is the form searched for below.
    arguments << QCoreApplication::applicationFilePath() << function + u':' + tag;
    const QString command = QStringLiteral("unshare ") + arguments.join(u' ');

    const ChildRun child =
        runChild(QStringLiteral("unshare"), arguments,
                 {{QString::fromLatin1(RootRerunVariable), QStringLiteral("1")}});
    QString output = child.output;
    if (!child.error.isEmpty())
        output += QStringLiteral("\n(%1)").arg(child.error);
    const QString row = QStringLiteral("::%1(%2)").arg(function, tag);

    const bool ended = child.finished && child.exitStatus == QProcess::NormalExit;
    // The exit code alone does not do: a run whose row skipped ends with 0 too. Only the row's own
    // PASS line counts as passing.
    if (ended && child.exitCode == 0 && passed(output, row)) {
        qInfo("%s; passed as root of a user namespace (%s)", needs, qPrintable(command));
        // False although the row passed: its body has run in the child and must not run again
        // here.
        return false;
    }
    const QString reason = skipReason(output, row);
    if (ended && child.exitCode == 0 && !reason.isNull()) {
        QTest::qSkip(qPrintable(QStringLiteral("as root of a user namespace: ") + reason), __FILE__,
                     __LINE__);
        return false;
    }
    // A crash, a hang, a failure, or a run that never reached the row.
    QTest::qFail(qPrintable(QStringLiteral("%1; failed as root of a user namespace (%2), exit "
                                           "%3%4:\n%5")
                                .arg(QLatin1String(needs), command)
                                .arg(child.exitCode)
                                .arg(ended ? QString() : QStringLiteral(", did not end by itself"))
                                .arg(output)),
                 __FILE__, __LINE__);
    return false;
}

bool giveToNobody(const QString &folder)
{
    // Without other users to give to, the files stay as they are, and that counts as success.
    if (!otherUsersMapped())
        return true;
    const QDir base(folder);
    QStringList paths{folder};
    for (const QString &name : namesIn(folder))
        paths << base.filePath(name);
    for (const QString &path : std::as_const(paths)) {
        // lchown changes a symbolic link itself and not the file it points to, which may lie
        // outside the folder. The first failure ends the loop and leaves the earlier paths given
        // away.
        if (::lchown(encoded(path).constData(), NobodyUid, NobodyGid) != 0)
            return false;
    }
    return true;
}

int openError(const QString &path, int flags)
{
    // No mode is passed, so flags must not contain O_CREAT.
    const int fd = ::open(encoded(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

Unprivileged::Unprivileged()
{
    if (::geteuid() != 0) {
        // An ordinary user has nothing to give up; m_wasRoot stays false, so the destructor does
        // nothing.
        m_ok = true;
        return;
    }
    // Set before the ids change, so that the destructor also takes back a change that failed
    // halfway.
    m_wasRoot = true;
    // With a size of 0, getgroups only returns how many groups there are; the second call fills
    // them in.
    m_groups.resize(std::max(0, ::getgroups(0, nullptr)));
    if (::getgroups(int(m_groups.size()), m_groups.data()) < 0)
        m_groups.clear();
    // The order matters: the groups and the group id can be changed only while the process is
    // still root, so the user id goes last. The third id of each call is the saved one, left at 0
    // for the way back.
    m_ok = ::setgroups(0, nullptr) == 0 && ::setresgid(NobodyGid, NobodyGid, 0) == 0 &&
           ::setresuid(NobodyUid, NobodyUid, 0) == 0 && ::geteuid() == NobodyUid;
}

Unprivileged::~Unprivileged()
{
    if (!m_wasRoot)
        return;
    // The reverse order of the constructor: the saved id 0 allows the user id to go back first,
    // and only as root may the group id and the groups follow.
    const bool back = ::setresuid(0, 0, 0) == 0 && ::setresgid(0, 0, 0) == 0 &&
                      ::setgroups(m_groups.size(), m_groups.data()) == 0;
    // Ends the program, as the rows after this one would otherwise run as nobody without knowing
    // it.
    if (!back)
        qFatal("could not become root again: %s", std::strerror(errno));
}

ActAs::ActAs(Who who)
{
    // An empty m_failure means success, so each case writes to it only when the process is not who
    // it should be.
    switch (who) {
    case Who::Current:
        break;
    case Who::Unprivileged:
        // The Unprivileged object stays in m_user even when it is not ok, so its destructor still
        // takes back whatever was changed. The id is compared with nobody's only if the process
        // was root; otherwise any id but 0 is an ordinary user.
        if (!m_user.emplace().ok())
            m_failure = "could not act as the user nobody: " + QByteArray(std::strerror(errno));
        else if (::geteuid() == 0 || (m_user->wasRoot() && ::geteuid() != NobodyUid))
            m_failure = "still not an ordinary user: uid " + QByteArray::number(::geteuid());
        break;
    case Who::Root:
        // Nothing here makes the process root; it only checks that it is, which is what
        // rowRunsAsRoot arranges beforehand.
        if (::geteuid() != 0)
            m_failure = "not root: uid " + QByteArray::number(::geteuid());
        break;
    }
}

bool fillDisk(const QString &path)
{
    // O_EXCL makes an existing file an error, so that no other file is overwritten by the filler.
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Small writes, so that the last one takes whatever room is left.
    const QByteArray chunk(512, 'f');
    ssize_t written;
    // With 1300 bytes left, the writes return 512, 512 and 276, and the next one fails with
    // ENOSPC.
    do {
        written =
            retryInterrupted([&] { return ::write(fd, chunk.constData(), size_t(chunk.size())); });
    } while (written > 0);
    // Judged before the close, which may change errno. Any other error, such as a quota, is not a
    // full disk. The file stays behind and keeps the room taken.
    const bool full = written < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

qint64 freeBytes(const QString &folder)
{
    struct statvfs vfs;
    if (::statvfs(encoded(folder).constData(), &vfs) != 0)
        return -1;
    // f_bavail counts the blocks open to ordinary users, without those reserved for root, in units
    // of f_frsize: 3 blocks of 4096 bytes give 12288. A failed call returns -1, so 0 really means
    // full.
    return qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
}

} // namespace Fixtures
