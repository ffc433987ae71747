// SPDX-License-Identifier: MIT
// Where a program finds its own files: its own folder when that holds any of
// them, else the place its install gives them, found from its folder, on
// trees laid out as the configured install folders are.

#include "catalogue/ObjectCodes.h"
#include "programfiles/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <string>

// Builds small trees in a temporary folder and asks the ProgramFiles functions where files are to
// be found, first with nothing fitting in the program's own folder and then with something there.
// The data slots list the trees as relative paths, make() creates their entries, and at() turns a
// path into the std::string that the functions take. Expected results are full paths under the
// same temporary folder, so both sides must name it in the same form. The last test uses the
// running program instead of a tree.
class TestProgramFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void ownOrInstalled_data();
    void ownOrInstalled();
    void pictureFolder_data();
    void pictureFolder();
    void renderProgram();
    void tiledFolder();
    void programFolder();

private:
    // A file (or, for "link", a dangling link) at path under the scratch
    // folder, its folders made.
    void make(const QString &path, const QString &kind = QStringLiteral("file"));
    std::string at(const QString &path) const
    {
        return QFile::encodeName(m_dir->filePath(path)).toStdString();
    }

    // Replaced by init() before each test and each data row; the old QTemporaryDir then deletes
    // its folder, so no row sees another's files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestProgramFiles::init()
{
    // Its links resolved, as /proc/self/exe gives the program's folder.
    m_dir = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).canonicalPath() +
                                            QStringLiteral("/q9files.XXXXXX"));
    QVERIFY(m_dir->isValid());
}

void TestProgramFiles::make(const QString &path, const QString &kind)
{
    const QString full = m_dir->filePath(path);
    // A failed QVERIFY returns from make() alone: the test is marked as failed, but its caller
    // runs on.
    QVERIFY(QDir().mkpath(QFileInfo(full).path()));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(full));
    } else if (kind == QLatin1String("link")) {
        // No row creates "nowhere", so the link exists while its target does not.
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("nowhere")), full));
    } else {
        // Opening for writing is enough to create an empty file, and the destructor closes it.
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void TestProgramFiles::ownOrInstalled_data()
{
    QTest::addColumn<QStringList>("present"); // "path" or "path:kind"
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("expected");

    // From p/bin, "../share/x" goes up to p and then down to p/share/x.
    const QString fallBack = QStringLiteral("p/share/x");
    QTest::newRow("folder holds every name") << QStringList{"p/bin/a", "p/bin/b"} << "../share/x"
                                             << "p/bin";
    QTest::newRow("folder holds one name") << QStringList{"p/bin/b"} << "../share/x"
                                           << "p/bin";
    // The name itself counts, so a check that follows the link to its target would miss this one.
    QTest::newRow("a dangling link by the name") << QStringList{"p/bin/a:link"} << "../share/x"
                                                 << "p/bin";
    QTest::newRow("a folder by the name") << QStringList{"p/bin/a:folder"} << "../share/x"
                                          << "p/bin";
    QTest::newRow("folder holds none")
        << QStringList{"p/bin/other", "p/share/x/a"} << "../share/x" << fallBack;
    // Nothing is made at p/share/x here, yet that path is still the answer.
    QTest::newRow("the fall-back need not exist")
        << QStringList{"p/bin/other"} << "../share/x" << fallBack;
    // Step by step from p/bin: "." stays, ".." gives p, "bin" and ".." lead back to p, the empty
    // step between the slashes is skipped, then share and x give p/share/x without the closing
    // slash.
    QTest::newRow("dot steps dropped")
        << QStringList{"p/bin/other"} << "./../bin/..//share/./x/" << fallBack;
    // Two steps up from p/bin reach the scratch folder itself, hence q/x beside p.
    QTest::newRow("two steps up") << QStringList{"p/bin/other"} << "../../q/x"
                                  << "q/x";
}

void TestProgramFiles::ownOrInstalled()
{
    QFETCH(QStringList, present);
    QFETCH(QString, installed);
    QFETCH(QString, expected);
    for (const QString &entry : present) {
        // "p/bin/a:link" splits into the path and the kind; an entry with no colon has no second
        // part and becomes a plain file.
        const QStringList parts = entry.split(u':');
        make(parts[0], parts.value(1, QStringLiteral("file")));
    }
    QCOMPARE(QString::fromStdString(ProgramFiles::ownOrInstalled(
                 at(QStringLiteral("p/bin")), {"a", "b"}, installed.toStdString())),
             m_dir->filePath(expected));
}

void TestProgramFiles::pictureFolder_data()
{
    QTest::addColumn<QString>("program"); // the program's folder under the prefix
    QTest::addColumn<int>("where");
    QTest::addColumn<QStringList>("beside"); // pictures in the program's folder
    QTest::addColumn<QString>("expected");

    const QString bin = QStringLiteral(Q9_BINDIR);
    const QString helpers = QStringLiteral(Q9_HELPERDIR);
    const QString data = QStringLiteral(Q9_DATADIR);
    // Passed through the table as int, so that the enum needs no meta type, and cast back at the
    // call.
    const int commands = int(ProgramFiles::Installed::WithCommands);
    const int helper = int(ProgramFiles::Installed::WithHelpers);
    QTest::newRow("installed editor") << bin << commands << QStringList() << data;
    QTest::newRow("installed renderer") << helpers << helper << QStringList() << data;
    QTest::newRow("editor with one picture beside it")
        << bin << commands << QStringList{"ghostblock.bmp"} << bin;
    QTest::newRow("renderer with its pictures beside it")
        << helpers << helper << QStringList{"qmark.bmp", "block.bmp"} << helpers;
    // None of these is a picture's name, so the data folder is still expected; make() creates
    // "tiled" as a plain file here.
    QTest::newRow("other files beside it")
        << bin << commands << QStringList{"ring.png", "README", "tiled"} << data;
}

void TestProgramFiles::pictureFolder()
{
    QFETCH(QString, program);
    QFETCH(int, where);
    QFETCH(QStringList, beside);
    QFETCH(QString, expected);
    // The install's own pictures, all 21, in the data folder.
    for (const ObjectCodes::PictureFile &file : ObjectCodes::PictureFiles)
        make(QStringLiteral("prefix/" Q9_DATADIR "/") +
             QString::fromLatin1(file.name.data(), qsizetype(file.name.size())));
    for (const QString &name : beside)
        make(QStringLiteral("prefix/") + program + u'/' + name);
    // Rows with nothing beside the program have not made its folder yet; where it exists, mkpath()
    // simply succeeds.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("prefix/") + program)));
    QCOMPARE(QString::fromStdString(ProgramFiles::pictureFolder(
                 at(QStringLiteral("prefix/") + program), ProgramFiles::Installed(where))),
             m_dir->filePath(QStringLiteral("prefix/") + expected));
}

void TestProgramFiles::renderProgram()
{
    // At first the renderer is in the helper folder alone, so the search must go past the folder
    // of q9layout.
    make(QStringLiteral("prefix/" Q9_HELPERDIR "/q9layout-render"));
    make(QStringLiteral("prefix/" Q9_BINDIR "/q9layout"));
    const std::string bin = at(QStringLiteral("prefix/" Q9_BINDIR));
    QCOMPARE(QString::fromStdString(ProgramFiles::renderProgram(bin)),
             m_dir->filePath(QStringLiteral("prefix/" Q9_HELPERDIR "/q9layout-render")));
    // The build tree and a copy: beside q9layout.
    make(QStringLiteral("prefix/" Q9_BINDIR "/q9layout-render"));
    // The copy in the helper folder is still there, so this shows that the one beside the program
    // wins.
    QCOMPARE(QString::fromStdString(ProgramFiles::renderProgram(bin)),
             m_dir->filePath(QStringLiteral("prefix/" Q9_BINDIR "/q9layout-render")));
}

void TestProgramFiles::tiledFolder()
{
    // The views point at string literals, which last as long as the program.
    const std::vector<std::string_view> files{"q9layout.js", "q9layout-codes.png"};
    make(QStringLiteral("prefix/" Q9_DATADIR "/tiled/q9layout.js"));
    // A tiled folder beside the program is not enough: it holds neither of the two names, so the
    // data folder is expected.
    make(QStringLiteral("prefix/" Q9_BINDIR "/tiled/unrelated.txt"));
    const std::string bin = at(QStringLiteral("prefix/" Q9_BINDIR));
    QCOMPARE(QString::fromStdString(ProgramFiles::tiledFolder(bin, files)),
             m_dir->filePath(QStringLiteral("prefix/" Q9_DATADIR "/tiled")));
    // One of the two names now suffices, though q9layout.js is still missing from this folder.
    make(QStringLiteral("prefix/" Q9_BINDIR "/tiled/q9layout-codes.png"));
    QCOMPARE(QString::fromStdString(ProgramFiles::tiledFolder(bin, files)),
             m_dir->filePath(QStringLiteral("prefix/" Q9_BINDIR "/tiled")));
}

void TestProgramFiles::programFolder()
{
    // This test's own folder, as the system names its file.
    QCOMPARE(QString::fromStdString(ProgramFiles::programFolder()),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
}

// Creates the QCoreApplication that applicationFilePath() needs, without needing a display.
QTEST_GUILESS_MAIN(TestProgramFiles)
#include "tst_programfiles.moc"
