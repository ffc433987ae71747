// SPDX-License-Identifier: MIT
// The route a save takes, chosen from what it knows of the target alone, and
// how long it looks again when the name keeps changing under it: no disk is
// read or written and no time passes, so every mix of links, owners, flags,
// folders and kinds of file is a row.

#include "fileservice/SaveRoute.h"

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

// These ids are plain numbers placed in the facts, so no such account has to exist. Neither is 0,
// which the root rows set for the user.
constexpr uid_t User = 1000;
constexpr uid_t Other = 4321;

// The routes are compared as text, so that a failing row prints both names, such as "replace" and
// "in place".
const char *routeName(Route route)
{
    switch (route) {
    case Route::New:
        return "new";
    case Route::Replace:
        return "replace";
    case Route::InPlace:
        return "in place";
    case Route::Refuse:
        return "refuse";
    }
    // Only a value outside the four enumerators gets here. With no default label in the switch, a
    // compiler can warn when a new route has no name.
    return "?";
}

// A plain file of the user's own with one link in a folder the user may
// write, to take a layout's 4096 bytes: every row changes what it names from
// this.
RouteFacts plainFile()
{
    // Fields not set here keep the defaults of RouteFacts. "The user's own file" passes these
    // facts unchanged and expects Replace, so no default may stand in the way of a replacement.
    RouteFacts facts;
    facts.size = 4096;
    facts.exists = true;
    facts.type = S_IFREG;
    facts.links = 1;
    facts.owner = User;
    // User and owner must match here: with the owner alone changed, the expected route turns from
    // Replace to InPlace.
    facts.user = User;
    return facts;
}

} // namespace

// The data columns and QFETCH need these types known to Qt's metatype system, declared at global
// scope before their first use.
Q_DECLARE_METATYPE(RouteFacts)
Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(std::vector<int>)

class TestSaveRoute : public QObject
{
    Q_OBJECT

private slots:
    void chooseRoute_data();
    void chooseRoute();
    void retry_data();
    void retry();
};

// A row holds a full set of facts, the route expected and its errno. The errno is 0 for New,
// Replace and InPlace, and non-zero for Refuse.
void TestSaveRoute::chooseRoute_data()
{
    QTest::addColumn<RouteFacts>("facts");
    QTest::addColumn<Route>("route");
    QTest::addColumn<int>("error");

    // The parameter is generic because each lambda has a type of its own. Every call starts from a
    // fresh plainFile(), so a change made for one row cannot reach the next.
    const auto with = [](auto change) {
        RouteFacts facts = plainFile();
        change(facts);
        return facts;
    };
    const struct
    {
        const char *name;
        RouteFacts facts;
        Route route;
        int error;
    } cases[] = {
        {"no file yet", with([](RouteFacts &f) { f.exists = false; }), Route::New, 0},
        {"no file yet in a folder the user may not write", with([](RouteFacts &f) {
             // With no file there is nothing to write in place, so an unwritable folder leaves the
             // choice at New and gives no error at this point.
             f.exists = false;
             f.folderWritable = false;
         }),
         Route::New, 0},
        {"the user's own file", plainFile(), Route::Replace, 0},
        {"root saves another user's file", with([](RouteFacts &f) {
             // Root is excused from the owner rule: the same foreign owner gives InPlace when the
             // user stays 1000.
             f.user = 0;
             f.owner = Other;
         }),
         Route::Replace, 0},
        {"another user's file", with([](RouteFacts &f) { f.owner = Other; }), Route::InPlace, 0},
        {"a second hard link", with([](RouteFacts &f) { f.links = 2; }), Route::InPlace, 0},
        {"a second hard link, as root", with([](RouteFacts &f) {
             // Root is not excused from the link rule. Putting a new file under one name would
             // leave the other name with the old contents.
             f.links = 2;
             f.user = 0;
         }),
         Route::InPlace, 0},
        {"a folder the user may not write", with([](RouteFacts &f) { f.folderWritable = false; }),
         Route::InPlace, 0},
        {"attributes that cannot be read", with([](RouteFacts &f) { f.attributesKnown = false; }),
         Route::InPlace, 0},
        {"a file that nobody may write", with([](RouteFacts &f) { f.anyoneMayWrite = false; }),
         Route::Refuse, EACCES},
        {"a file that nobody may write, as root", with([](RouteFacts &f) {
             f.anyoneMayWrite = false;
             f.user = 0;
         }),
         Route::Refuse, EACCES},
        {"a file that nobody may write, with a second link", with([](RouteFacts &f) {
             // Two rules meet here and the refusal wins: a second link alone would give InPlace.
             f.anyoneMayWrite = false;
             f.links = 2;
         }),
         Route::Refuse, EACCES},
        {"a group the user is not in", with([](RouteFacts &f) { f.userInGroup = false; }),
         Route::InPlace, 0},
        {"a file the user may not write", with([](RouteFacts &f) { f.writeError = EACCES; }),
         Route::Refuse, EACCES},
        {"an immutable file", with([](RouteFacts &f) { f.writeError = EPERM; }), Route::Refuse,
         EPERM},
        {"a read-only filesystem", with([](RouteFacts &f) { f.writeError = EROFS; }), Route::Refuse,
         EROFS},
        {"an append-only file", with([](RouteFacts &f) { f.appendOnly = true; }), Route::Refuse,
         EPERM},
        {"an append-only or immutable folder",
         with([](RouteFacts &f) { f.folderKeepsNames = true; }), Route::InPlace, 0},
        {"no file yet in an append-only folder", with([](RouteFacts &f) {
             f.exists = false;
             f.folderKeepsNames = true;
         }),
         Route::New, 0},
        {"a deleted file named through /proc", with([](RouteFacts &f) {
             // A missing file alone would give New; the deleted flag must turn that into a refusal
             // with ENOENT.
             f.exists = false;
             f.deleted = true;
         }),
         Route::Refuse, ENOENT},
        {"a pipe or socket named through /proc", with([](RouteFacts &f) {
             f.exists = false;
             f.pathless = true;
         }),
         Route::Refuse, EINVAL},
        {"a file-size limit of 2048 bytes", with([](RouteFacts &f) { f.sizeLimit = 2048; }),
         Route::Refuse, EFBIG},
        {"a file-size limit of 2048 bytes, no file yet", with([](RouteFacts &f) {
             // The limit counts before the question whether a file exists: 4096 bytes do not fit
             // in 2048, so the route is not New.
             f.exists = false;
             f.sizeLimit = 2048;
         }),
         Route::Refuse, EFBIG},
        {"a file-size limit of 2048 bytes, a second link", with([](RouteFacts &f) {
             f.links = 2;
             f.sizeLimit = 2048;
         }),
         Route::Refuse, EFBIG},
        {"a file-size limit of exactly a layout", with([](RouteFacts &f) { f.sizeLimit = 4096; }),
         Route::Replace, 0},
        {"a file-size limit below a larger output's bytes", with([](RouteFacts &f) {
             // The limit is held against the size in the facts, not against a layout: 65536 would
             // hold 4096 bytes but not 100000. The row above shows that a limit equal to the size
             // still passes.
             f.size = 100000;
             f.sizeLimit = 65536;
         }),
         Route::Refuse, EFBIG},
        {"one of the writer's inputs", with([](RouteFacts &f) { f.isInput = true; }), Route::Refuse,
         EINVAL},
        {"one of the writer's inputs, as root, with a second link", with([](RouteFacts &f) {
             // Being an input outranks both root's rights and the second link, which would
             // otherwise lead to InPlace.
             f.isInput = true;
             f.user = 0;
             f.links = 2;
         }),
         Route::Refuse, EINVAL},
        {"a folder", with([](RouteFacts &f) { f.type = S_IFDIR; }), Route::Refuse, EISDIR},
        {"a named pipe", with([](RouteFacts &f) { f.type = S_IFIFO; }), Route::Refuse, EINVAL},
        {"a character device", with([](RouteFacts &f) { f.type = S_IFCHR; }), Route::Refuse,
         EINVAL},
        {"a socket", with([](RouteFacts &f) { f.type = S_IFSOCK; }), Route::Refuse, EINVAL},
    };
    for (const auto &c : cases)
        QTest::newRow(c.name) << c.facts << c.route << c.error;
}

void TestSaveRoute::chooseRoute()
{
    QFETCH(RouteFacts, facts);
    QFETCH(Route, route);
    QFETCH(int, error);

    // The leading :: is needed because the test method of the same name hides the function under
    // test.
    const RouteChoice choice = ::chooseRoute(facts);
    QCOMPARE(routeName(choice.route), routeName(route));
    QVERIFY2(choice.error == error, std::strerror(choice.error));
}

void TestSaveRoute::retry_data()
{
    // Each try's outcome in turn: LookAgain, Done, or a failure's errno.
    QTest::addColumn<std::vector<int>>("tries");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("triesTaken");
    QTest::addColumn<std::vector<int>>("waitsMs");

    // Error numbers are positive, so -1 and 0 can share one list with them without being mistaken
    // for a failure.
    constexpr int Again = -1, Done = 0;
    const QString gaveUp =
        QStringLiteral("the file was replaced by another program while saving; try again");
    QTest::newRow("saved at once")
        << std::vector<int>{Done} << 0 << QString::fromLocal8Bit(std::strerror(0)) << 1
        << std::vector<int>{};
    // Two changed names cost two waits, 10 and 20 ms, and the third try saves. No wait follows the
    // last try.
    QTest::newRow("changed twice, then saved")
        << std::vector<int>{Again, Again, Done} << 0 << QString::fromLocal8Bit(std::strerror(0))
        << 3 << std::vector<int>{10, 20};
    // A real failure ends the tries at once: the wait of 10 ms belongs to the first try, and
    // ENOSPC is handed on with the system's words.
    QTest::newRow("changed once, then the disk is full")
        << std::vector<int>{Again, ENOSPC} << ENOSPC
        << QString::fromLocal8Bit(std::strerror(ENOSPC)) << 2 << std::vector<int>{10};
    // Twenty outcomes are on offer but eight may be taken, so it is retrySave that has to stop.
    // Eight tries have seven waits between them, 1270 ms together.
    QTest::newRow("the name keeps changing") << std::vector<int>(20, Again) << EAGAIN << gaveUp << 8
                                             << std::vector<int>{10, 20, 40, 80, 160, 320, 640};
}

// The waits between tries double from 10 ms and stay within about 1.3 s in
// all; the give-up says why in words of its own.
void TestSaveRoute::retry()
{
    QFETCH(std::vector<int>, tries);
    QFETCH(int, error);
    QFETCH(QString, reason);
    QFETCH(int, triesTaken);
    QFETCH(std::vector<int>, waitsMs);

    // This is both the index of the next outcome and the count of calls, checked against
    // triesTaken below.
    std::size_t next = 0;
    std::vector<int> waited;
    const WriteResult result = retrySave(
        [&] {
            // A call past the end of the list counts as saved, so one try too many ends the loop
            // and shows up in the count instead of reading out of range.
            const int outcome = next < tries.size() ? tries[next] : 0;
            ++next;
            if (outcome < 0)
                return SaveAttempt{SaveAttempt::Kind::LookAgain};
            // A default-made SaveAttempt stands for a save that went through.
            return outcome == 0 ? SaveAttempt{} : SaveAttempt{SaveAttempt::Kind::Failed, outcome};
        },
        [&](std::chrono::milliseconds pause) { waited.push_back(int(pause.count())); });

    QVERIFY2(result.error == error, std::strerror(result.error));
    // The text is checked apart from the number because the give-up reports EAGAIN with its own
    // sentence, not the system's.
    QCOMPARE(QString::fromStdString(result.reason()), reason);
    QCOMPARE(int(next), triesTaken);
    QCOMPARE(waited, waitsMs);
    int total = 0;
    for (int wait : waited)
        total += wait;
    QVERIFY2(total <= 1300, qPrintable(QString::number(total)));
}

QTEST_GUILESS_MAIN(TestSaveRoute)
#include "tst_saveroute.moc"
