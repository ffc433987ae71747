// The route a save takes, chosen from what it knows of the target alone: no
// disk is read or written, so every mix of links, owners, folders and kinds
// of file is a row.

#include <SaveRoute.h>

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Checks chooseRoute() against a table of made-up facts. Each row starts from plainFile(), changes
// the fields its name tells of, and gives the route and errno value expected; chooseRoute_data()
// builds the rows, and the test slot runs once for each. The two user ids differ from each other
// and from 0, which stands for root in the rows.
constexpr uid_t User = 1000;
constexpr uid_t Other = 4321;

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
    // Reached just for a value outside the enumerators.
    return "?";
}

// A plain file of the user's own with one link in a folder the user may
// write: every row changes what it names from this.
RouteFacts plainFile()
{
    // The flags folderWritable, attributesKnown and anyoneMayWrite are left as RouteFacts starts
    // them, and the rows that clear one count on it being true here.
    RouteFacts facts;
    facts.exists = true;
    facts.type = S_IFREG;
    facts.links = 1;
    facts.owner = User;
    facts.user = User;
    return facts;
}

} // namespace

// QTest stores column values by meta type, and the macro must stand at global scope, so it comes
// after the unnamed namespace.
Q_DECLARE_METATYPE(RouteFacts)
Q_DECLARE_METATYPE(Route)

class TestSaveRoute : public QObject
{
    Q_OBJECT

private slots:
    void chooseRoute_data();
    void chooseRoute();
};

void TestSaveRoute::chooseRoute_data()
{
    QTest::addColumn<RouteFacts>("facts");
    QTest::addColumn<Route>("route");
    QTest::addColumn<int>("error");

    // Generic because each row's lambda has its own type; each call changes a fresh copy, so no
    // row affects another.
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
             // With no file there, the folder does not alter the choice.
             f.exists = false;
             f.folderWritable = false;
         }),
         Route::New, 0},
        {"the user's own file", plainFile(), Route::Replace, 0},
        {"root saves another user's file", with([](RouteFacts &f) {
             // Owner 4321 is not user 0, yet the route stays Replace; the same mismatch for user
             // 1000 gives InPlace in the next row.
             f.user = 0;
             f.owner = Other;
         }),
         Route::Replace, 0},
        {"another user's file", with([](RouteFacts &f) { f.owner = Other; }), Route::InPlace, 0},
        {"a second hard link", with([](RouteFacts &f) { f.links = 2; }), Route::InPlace, 0},
        {"a second hard link, as root", with([](RouteFacts &f) {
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
             // The refusal outranks the second link, which alone would give InPlace.
             f.anyoneMayWrite = false;
             f.links = 2;
         }),
         Route::Refuse, EACCES},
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

    // The leading :: is needed, since inside the class the plain name finds the test slot.
    const RouteChoice choice = ::chooseRoute(facts);
    // Compared as text so that a failure prints both route names.
    QCOMPARE(routeName(choice.route), routeName(route));
    QVERIFY2(choice.error == error, std::strerror(choice.error));
}

QTEST_GUILESS_MAIN(TestSaveRoute)
#include "tst_saveroute.moc"
