// SPDX-License-Identifier: MIT
// The real q9layout-render program, run as a script runs it, with no display
// and no Qt platform set: its command line, where it finds its pictures, what
// a missing or broken picture or layout does, and that a failed run leaves no
// output behind.

#include "tests/render/RenderCheck.h"

#include "tests/support/BitmapFixtures.h"
#include "tests/support/Bytes.h"
#include "tests/support/Files.h"
#include "tests/support/Mount.h"
#include "tests/support/Privileges.h"
#include "tilepictures/Picture.h"
#include "tilepictures/PictureTable.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <thread>

using namespace Fixtures;
using namespace RenderCheck;

namespace {

const QString Program = QStringLiteral(Q9_RENDER);

struct Run
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program with arguments in folder, without DISPLAY, WAYLAND_DISPLAY
// or QT_QPA_PLATFORM, so that anything that wanted a display would fail.
Run run(const QStringList &arguments, const QString &folder = QString(),
        const QString &program = Program)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Run result;
    result.finished =
        process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QByteArray layoutBytes(const LayoutBytes &layout)
{
    return QByteArray(reinterpret_cast<const char *>(layout.data()), LayoutSize);
}

// The editor's picture table over the pictures in folder.
void buildTable(const QString &folder, PictureTable &table)
{
    buildTilePictures(folder + u'/', table);
}

} // namespace

class TestRenderProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void wrongCommandLine_data();
    void wrongCommandLine();
    void help_data();
    void help();

    void sizeFollowsScale_data();
    void sizeFollowsScale();

    void picturesBesideTheRealFile();
    void picturesFromAnotherFolder();

    void brokenPicture_data();
    void brokenPicture();
    void skippedPixelsAlike();

    void layoutFiles_data();
    void layoutFiles();

    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void fullDisk();
    void threadsRefused();
    void threadsSizedToTheWork_data();
    void threadsSizedToTheWork();

    void diffMarksTheChangedTiles_data();
    void diffMarksTheChangedTiles();
    void diffOfEqualLayouts();

    void loadsNoWidgets();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_layout; // every code
    QString m_out;
};

void TestRenderProgram::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_layout = m_dir->filePath(QStringLiteral("every.bin"));
    m_out = m_dir->filePath(QStringLiteral("out.png"));
    QVERIFY(writeFile(m_layout, layoutBytes(everyCode())));
}

void TestRenderProgram::wrongCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("what"); // in the hint

    const QString L = QStringLiteral("LAYOUT"), O = QStringLiteral("OUT");
    QTest::newRow("nothing") << QStringList{} << "takes one LAYOUT, got 0";
    QTest::newRow("no output") << QStringList{L} << "no -o OUT.png given";
    QTest::newRow("-o without value") << QStringList{L, "-o"} << "'-o' needs a file name";
    QTest::newRow("empty output") << QStringList{L, "-o", ""} << "output file name is empty";
    QTest::newRow("two layouts") << QStringList{L, L, "-o", O} << "takes one LAYOUT, got 2";
    QTest::newRow("unknown option")
        << QStringList{L, "-o", O, "--size", "3"} << "unknown option '--size'";
    QTest::newRow("scale without value")
        << QStringList{L, "-o", O, "--scale"} << "'--scale' needs a value";
    for (const char *scale : {"0", "9", "-1", "+2", "2x", "1.5", " 2", "", "99999999999"})
        QTest::addRow("scale \"%s\"", scale)
            << QStringList{L, "-o", O, "--scale", scale}
            << QStringLiteral("scale must be a whole number from 1 to 8, not \"%1\"").arg(scale);
    QTest::newRow("scale=0") << QStringList{L, "-o", O, "--scale=0"} << "not \"0\"";
    for (const char *colour : {"red", "#12345", "#1234567", "123456", "#12345G", "#ＡＡＢＢＣＣ"})
        QTest::addRow("background \"%s\"", colour)
            << QStringList{L, "-o", O, "--background", QString::fromUtf8(colour)}
            << QStringLiteral("background must be a colour '#RRGGBB', not \"%1\"")
                   .arg(QString::fromUtf8(colour));
    QTest::newRow("empty pictures folder")
        << QStringList{L, "-o", O, "--pictures="} << "pictures folder name is empty";
}

void TestRenderProgram::wrongCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, what);

    // The names stand for real files, so that only the command line is wrong.
    for (QString &argument : arguments) {
        if (argument == u"LAYOUT")
            argument = m_layout;
        else if (argument == u"OUT")
            argument = m_out;
    }
    const Run result = run(arguments);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    const QString err = QString::fromUtf8(result.err);
    QVERIFY2(err.startsWith(u"q9layout: render: ") && err.endsWith(u'\n') && err.count(u'\n') == 1,
             qPrintable(err));
    QVERIFY2(err.contains(what), qPrintable(err));
    QVERIFY2(err.contains(u"see 'q9layout render --help'"), qPrintable(err));
    QVERIFY(!QFile::exists(m_out));
}

void TestRenderProgram::help_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("-h") << "-h";
    QTest::newRow("--help") << "--help";
}

void TestRenderProgram::help()
{
    QFETCH(QString, option);
    const Run result = run({option});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.startsWith("usage: q9layout render LAYOUT -o OUT.png"), result.out);
    QCOMPARE(result.err, QByteArray());
}

void TestRenderProgram::sizeFollowsScale_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("side");

    QTest::newRow("no scale") << QStringList{} << 1536;
    for (int scale = 1; scale <= 8; ++scale)
        QTest::addRow("scale %d", scale)
            << QStringList{"--scale", QString::number(scale)} << 1536 * scale;
    QTest::newRow("--scale=3") << QStringList{"--scale=3"} << 1536 * 3;
    QTest::newRow("leading zero") << QStringList{"--scale", "02"} << 1536 * 2;
}

void TestRenderProgram::sizeFollowsScale()
{
    QFETCH(QStringList, options);
    QFETCH(int, side);

    const Run result = run(QStringList{m_layout, "-o", m_out} + options);
    QVERIFY(result.finished);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QImageReader reader(m_out, "png");
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    QCOMPARE(reader.size(), QSize(side, side));
}

void TestRenderProgram::picturesBesideTheRealFile()
{
    // The program's own folder holds pictures of their own; it is started
    // through a link from another folder, from a third one, with the real
    // pictures nowhere near.
    const QString app = m_dir->filePath(QStringLiteral("app"));
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    for (const QString &folder : {app, bin, elsewhere})
        QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(Program, app + QStringLiteral("/q9layout-render")));
    QVERIFY(QFile::setPermissions(app + QStringLiteral("/q9layout-render"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::link(QStringLiteral("../app/q9layout-render"),
                        bin + QStringLiteral("/q9layout-render")));
    QVERIFY(writePictureSet(app, {}, 0x400000));

    const Run result = run({QStringLiteral("../every.bin"), "-o", QStringLiteral("out.png")},
                           elsewhere, bin + QStringLiteral("/q9layout-render"));
    QVERIFY(result.finished);
    QCOMPARE(QString::fromUtf8(result.err), QString());
    QCOMPARE(result.exitCode, 0);

    PictureTable table = {};
    buildTable(app, table);
    const QImage image = decode(readFile(elsewhere + QStringLiteral("/out.png")));
    const QString mismatch = firstMismatch(image, everyCode(), table, 1, std::nullopt);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestRenderProgram::picturesFromAnotherFolder()
{
    // The program's folder holds the real pictures; --pictures wins over them.
    const QString pictures = m_dir->filePath(QStringLiteral("pictures"));
    QVERIFY(QDir().mkpath(pictures));
    QVERIFY(writePictureSet(pictures, {QSize(30, 30), QSize(12, 12)}, 0x123456));
    PictureTable table = {};
    buildTable(pictures, table);

    for (const QString &folder : {pictures, pictures + u'/'}) {
        const Run result = run({m_layout, "-o", m_out, "--pictures", folder, "--scale", "2",
                                "--background", "#a0B0c0"});
        QVERIFY(result.finished);
        QCOMPARE(QString::fromUtf8(result.err), QString());
        QCOMPARE(result.exitCode, 0);
        const QImage image = decode(readFile(m_out));
        const QString mismatch = firstMismatch(image, everyCode(), table, 2, 0xFFA0B0C0);
        QVERIFY2(mismatch.isEmpty(), qPrintable(folder + QStringLiteral(": ") + mismatch));
    }
}

void TestRenderProgram::brokenPicture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message"); // %1: the path as the program builds it

    const QString cannotOpen = QStringLiteral("Cannot open the picture file \"%1\".");
    const QString invalid = QStringLiteral("The picture file \"%1\" holds no valid bitmap.");
    const struct
    {
        const char *name, *file, *damage;
        const QString &message;
    } rows[] = {
        {"first missing", "qmark.bmp", "missing", cannotOpen},
        {"middle missing", "ring.bmp", "missing", cannotOpen},
        {"last missing", "ghostblock.bmp", "missing", cannotOpen},
        {"a folder", "block.bmp", "folder", cannotOpen},
        {"no bitmap", "goal.bmp", "text", invalid},
        {"cut short", "emerald3.bmp", "truncated", invalid},
        {"empty", "ghostblock.bmp", "empty", invalid},
        {"run-length data ending early", "ring.bmp", "run-length cut", invalid},
        {"data offset inside the colour table", "up.bmp", "offset in table", invalid},
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.file) << QString::fromLatin1(row.damage)
                                << row.message;
}

void TestRenderProgram::brokenPicture()
{
    QFETCH(QString, file);
    QFETCH(QString, damage);
    QFETCH(QString, message);

    const QString pictures = m_dir->filePath(QStringLiteral("pictures"));
    QVERIFY(QDir().mkpath(pictures));
    QVERIFY(writePictureSet(pictures, {}, 0x000100));
    const QString path = pictures + u'/' + file;
    const QByteArray whole = readFile(path);
    QVERIFY(QFile::remove(path));
    if (damage == u"folder")
        QVERIFY(QDir().mkdir(path));
    else if (damage == u"text")
        QVERIFY(writeFile(path, "not a picture at all\n"));
    else if (damage == u"truncated")
        QVERIFY(writeFile(path, whole.left(whole.size() - 100)));
    else if (damage == u"empty")
        QVERIFY(writeFile(path, ""));
    else if (damage == u"run-length cut")
        QVERIFY(writeFile(path, BitmapFixtures::runLengthEndingEarly()));
    else if (damage == u"offset in table")
        QVERIFY(writeFile(path, BitmapFixtures::offsetInTable(false)));

    // Once with no output file yet, once with one that must stay as it was.
    const QByteArray previous("an earlier picture");
    for (bool existing : {false, true}) {
        if (existing)
            QVERIFY(writeFile(m_out, previous));
        const Run result = run({m_layout, "-o", m_out, "--pictures", pictures});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(QString::fromUtf8(result.err),
                 QStringLiteral("q9layout: ") +
                     message.arg(pictures + QStringLiteral("//") + file) + u'\n');
        if (existing)
            QCOMPARE(readFile(m_out), previous);
        else
            QVERIFY(!QFile::exists(m_out));
        QCOMPARE(namesIn(m_dir->path()).filter(QStringLiteral("out")),
                 existing ? QStringList{"out.png"} : QStringList{});
    }
}

void TestRenderProgram::skippedPixelsAlike()
{
    // Run-length data may leave pixels out: they show colour 0 of the
    // picture, the same in every run, never what memory held.
    const QString pictures = m_dir->filePath(QStringLiteral("pictures"));
    QVERIFY(QDir().mkpath(pictures));
    QVERIFY(writePictureSet(pictures, {}, 0x000100));
    BitmapFixtures::Form form;
    form.bits = 8;
    form.compression = 1;
    form.rleGaps = true;
    QVERIFY(writeFile(pictures + QStringLiteral("/qmark.bmp"), BitmapFixtures::bitmap(form)));
    PictureTable table = {};
    buildTable(pictures, table);
    // The table's own picture is what the loader gives; the render must
    // show exactly that, with colour 0 where nothing was written.
    const QImage expected = BitmapFixtures::expectedImage(form);
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x)
            QCOMPARE(table[0x26]->image().pixel(x, y) | 0xFF000000, expected.pixel(x, y));
    }

    QByteArray first;
    for (int i = 0; i < 3; ++i) {
        const Run result = run({m_layout, "-o", m_out, "--pictures", pictures});
        QVERIFY(result.finished);
        QCOMPARE(QString::fromUtf8(result.err), QString());
        QCOMPARE(result.exitCode, 0);
        const QByteArray png = readFile(m_out);
        const QString mismatch = firstMismatch(decode(png), everyCode(), table, 1, std::nullopt);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        if (i == 0)
            first = png;
        else
            QVERIFY2(png == first, "two runs wrote different files");
    }
}

void TestRenderProgram::layoutFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no such file; "<folder>": a folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("note"); // all that stderr says after "q9layout: ", %1 the file

    const QByteArray every = layoutBytes(everyCode());
    QTest::newRow("exact") << every << 0 << QString();
    // The notes and reasons are q9layout's other commands' own.
    QTest::newRow("short") << every.left(1000) << 0
                           << "note: %1 holds 1000 bytes, not 4096; the missing ones read as 0";
    QTest::newRow("one byte") << every.left(1) << 0
                              << "note: %1 holds 1 byte, not 4096; the missing ones read as 0";
    QTest::newRow("empty") << QByteArray("") << 0
                           << "note: %1 holds 0 bytes, not 4096; the missing ones read as 0";
    QTest::newRow("long")
        << every + QByteArray(100, char(1)) << 0
        << "note: %1 is longer than 4096 bytes; the bytes after the 4096th are ignored";
    QTest::newRow("missing") << QByteArray() << 2 << "%1: No such file or directory";
    QTest::newRow("folder") << QByteArray("<folder>") << 2 << "%1: Is a directory";
}

void TestRenderProgram::layoutFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(int, exitCode);
    QFETCH(QString, note);

    const QString layout = m_dir->filePath(QStringLiteral("layout.bin"));
    if (content == "<folder>")
        QVERIFY(QDir().mkdir(layout));
    else if (!content.isNull())
        QVERIFY(writeFile(layout, content));

    const Run result = run({layout, "-o", m_out});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, exitCode);
    const QString err = QString::fromUtf8(result.err);
    QCOMPARE(err,
             note.isEmpty() ? QString() : QStringLiteral("q9layout: ") + note.arg(layout) + u'\n');
    if (exitCode != 0) {
        QVERIFY(!QFile::exists(m_out));
        return;
    }

    // Read as the editor reads it: the first 4096 bytes, the rest empty.
    PictureTable table = {};
    buildTable(QFileInfo(Program).path(), table);
    const QImage image = decode(readFile(m_out));
    const QString mismatch = firstMismatch(image, layoutOf(content), table, 1, std::nullopt);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestRenderProgram::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("output"); // under the test's folder
    QTest::newRow("no such folder") << "missing/out.png";
    QTest::newRow("a folder") << "folder";
}

void TestRenderProgram::outputThatCannotBeWritten()
{
    QFETCH(QString, output);
    QVERIFY(QDir().mkdir(m_dir->filePath(QStringLiteral("folder"))));
    const QStringList before = namesIn(m_dir->path());

    const QString path = m_dir->filePath(output);
    const Run result = run({m_layout, "-o", path});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 2);
    const QString err = QString::fromUtf8(result.err);
    QVERIFY2(err.startsWith(QStringLiteral("q9layout: %1: ").arg(path)) && err.count(u'\n') == 1,
             qPrintable(err));
    QCOMPARE(namesIn(m_dir->path()), before);
}

void TestRenderProgram::fullDisk()
{
    // The PNG is far larger than the 12 KiB disk: the write fails half-way,
    // and the earlier file must stay whole, with no piece of the new one.
    if (!rowRunsAsRoot(RootFor::FilesAndMounts))
        return;
    const QString folder = m_dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkdir(folder));
    Mount disk(Mount::Kind::SmallDisk, folder);
    QVERIFY2(disk.mounted(), qPrintable(disk.error()));
    const QString path = folder + QStringLiteral("/out.png");
    const QByteArray previous("an earlier picture");
    QVERIFY(writeFile(path, previous));

    const Run result = run({m_layout, "-o", path});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 2);
    const QString err = QString::fromUtf8(result.err);
    QVERIFY2(err.startsWith(QStringLiteral("q9layout: %1: ").arg(path)) && err.count(u'\n') == 1,
             qPrintable(err));
    QCOMPARE(readFile(path), previous);
    QCOMPARE(namesIn(folder), QStringList{"out.png"});
}

void TestRenderProgram::threadsRefused()
{
    // With a limit of one process for its user the system refuses every
    // thread; the bands are then compressed one after the other, into the
    // very same file. Root is above that limit, so it runs as nobody. At
    // scale 4 the picture is worth several threads.
    const Run alone = run({m_layout, "-o", m_out, "--scale", "4"});
    QCOMPARE(alone.exitCode, 0);
    const QByteArray expected = readFile(m_out);
    QVERIFY(QFile::remove(m_out));

    QStringList command;
    if (reallyRoot()) {
        QVERIFY(giveToNobody(m_dir->path()));
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(NobodyUid)
                << QStringLiteral("--regid=%1").arg(NobodyGid) << QStringLiteral("--clear-groups");
    }
    // Under AddressSanitizer the leak check at exit needs a thread of its own,
    // which the limit refuses too; the other rows check for leaks.
    const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    command << QStringLiteral("env")
            << QStringLiteral("ASAN_OPTIONS=%1%2detect_leaks=0")
                   .arg(sanitizer, sanitizer.isEmpty() ? QString() : QStringLiteral(":"));
    command << QStringLiteral("prlimit") << QStringLiteral("--nproc=1") << Program << m_layout
            << QStringLiteral("-o") << m_out << QStringLiteral("--scale") << QStringLiteral("4");
    const Run limited = run(command.mid(1), QString(), command.first());
    QVERIFY(limited.finished);
    QCOMPARE(QString::fromUtf8(limited.err), QString());
    QCOMPARE(limited.exitCode, 0);
    QVERIFY2(readFile(m_out) == expected, "not the file of an unlimited run");
}

void TestRenderProgram::diffMarksTheChangedTiles_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("background"); // empty: none
    QTest::newRow("scale 1") << 1 << QString();
    QTest::newRow("scale 3") << 3 << QString();
    QTest::newRow("scale 2, background") << 2 << QStringLiteral("#203040");
}

void TestRenderProgram::diffMarksTheChangedTiles()
{
    QFETCH(int, scale);
    QFETCH(QString, background);

    // Pictures whose every pixel is a colour of its own, so that a pixel
    // taken from the wrong place or the wrong picture shows.
    const QString pictures = m_dir->filePath(QStringLiteral("pictures"));
    QVERIFY(QDir().mkpath(pictures));
    QVERIFY(writePictureSet(pictures, {QSize(24, 24), QSize(16, 30)}, 0x102030));
    PictureTable table = {};
    buildTable(pictures, table);

    // Two tiles change: one from code 2 to code 1 (whose picture is 16 wide,
    // so that the old one shows through its right side), one from empty to
    // code 3. Tile 6 keeps its code 2.
    LayoutBytes old{}, now{};
    old[5] = 2;
    old[6] = now[6] = 2;
    now[5] = 1;
    now[130] = 3;
    const QString oldPath = m_dir->filePath(QStringLiteral("old.bin"));
    const QString newPath = m_dir->filePath(QStringLiteral("new.bin"));
    QVERIFY(writeFile(oldPath, layoutBytes(old)));
    QVERIFY(writeFile(newPath, layoutBytes(now)));

    QStringList common{newPath, "--pictures", pictures, "--scale", QString::number(scale)};
    if (!background.isEmpty())
        common << "--background" << background;
    const QString plainPath = m_dir->filePath(QStringLiteral("plain.png"));
    const Run plainRun = run(common + QStringList{"-o", plainPath});
    QCOMPARE(plainRun.exitCode, 0);
    const Run diffRun = run(common + QStringList{"-o", m_out, "--diff", oldPath});
    QCOMPARE(QString::fromUtf8(diffRun.err), QString());
    QCOMPARE(diffRun.exitCode, 0);
    const QImage plain = decode(readFile(plainPath));
    const QImage marked = decode(readFile(m_out));
    QCOMPARE(marked.size(), plain.size());

    // The frame's colour is read off the first changed tile's corner; it is
    // opaque and no picture has it.
    const int tileSide = 24 * scale;
    const QRgb frame = marked.pixel(5 * tileSide, 0);
    QCOMPARE(qAlpha(frame), 255);
    for (const Picture *picture : table) {
        if (!picture)
            continue;
        const QImage &image = picture->image();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2((image.pixel(x, y) | 0xFF000000u) != frame,
                         "a picture has the frame's colour");
    }

    const auto dimmed = [](QRgb c) {
        return qRgb((qRed(c) + 128) / 2, (qGreen(c) + 128) / 2, (qBlue(c) + 128) / 2);
    };
    for (int y = 0; y < marked.height(); ++y) {
        for (int x = 0; x < marked.width(); ++x) {
            const int tile = y / tileSide * 64 + x / tileSide;
            const int px = x / scale % 24, py = y / scale % 24;
            QRgb expected = plain.pixel(x, y);
            if (now[tile] != old[tile]) {
                const QImage *before = table[old[tile]] ? &table[old[tile]]->image() : nullptr;
                if (px == 0 || py == 0 || px == 23 || py == 23 || px + py == 23)
                    expected = frame;
                else if (px + py > 23 && before && px < before->width() && py < before->height())
                    expected = dimmed(before->pixel(px, py));
            }
            if (marked.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) of tile %3: %4, expected %5")
                                     .arg(x)
                                     .arg(y)
                                     .arg(tile)
                                     .arg(marked.pixel(x, y), 8, 16, QChar(u'0'))
                                     .arg(expected, 8, 16, QChar(u'0'))));
        }
    }
}

void TestRenderProgram::diffOfEqualLayouts()
{
    // Nothing differs, so nothing is marked: the very file render writes.
    const Run plainRun = run({m_layout, "-o", m_out});
    QCOMPARE(plainRun.exitCode, 0);
    const QByteArray plain = readFile(m_out);
    const QString copy = m_dir->filePath(QStringLiteral("copy.bin"));
    QVERIFY(QFile::copy(m_layout, copy));
    const Run diffRun = run({m_layout, "-o", m_out, "--diff", copy});
    QCOMPARE(QString::fromUtf8(diffRun.err), QString());
    QCOMPARE(diffRun.exitCode, 0);
    QVERIFY2(readFile(m_out) == plain, "not the file of a plain render");
}

void TestRenderProgram::threadsSizedToTheWork_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("threads"); // started besides the main one

    // A thread for each 1536 × 1536 pixels, at most one per processor: at
    // scale 1 none, so that a batch of renders side by side costs the system
    // no thread starts.
    const int processors = std::max(1, int(std::thread::hardware_concurrency()));
    for (int scale : {1, 2, 8})
        QTest::addRow("scale %d", scale) << scale << std::min(processors, scale * scale) - 1;
}

void TestRenderProgram::threadsSizedToTheWork()
{
    QFETCH(int, scale);
    QFETCH(int, threads);

    // strace counts the threads that the program starts (clone, clone3).
    // AddressSanitizer's leak check cannot run under a tracer; the other rows
    // check for leaks.
    const QString trace = m_dir->filePath(QStringLiteral("trace"));
    const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    const Run result =
        run({QStringLiteral("ASAN_OPTIONS=%1%2detect_leaks=0")
                 .arg(sanitizer, sanitizer.isEmpty() ? QString() : QStringLiteral(":")),
             "strace", "-f", "-qq", "-e", "trace=clone,clone3", "-o", trace, Program, m_layout,
             "-o", m_out, "--scale", QString::number(scale)},
            QString(), QStringLiteral("env"));
    QVERIFY(result.finished);
    QCOMPARE(QString::fromUtf8(result.err), QString());
    QCOMPARE(result.exitCode, 0);
    // Threads alone, should anything clone a task that shares no thread
    // group.
    const QByteArray calls = readFile(trace);
    QCOMPARE(calls.count("CLONE_THREAD"), qsizetype(threads));
    QImageReader reader(m_out, "png");
    QCOMPARE(reader.size(), QSize(1536 * scale, 1536 * scale));
}

void TestRenderProgram::loadsNoWidgets()
{
    // The libraries the loader would map for it: Qt GUI, never Qt Widgets.
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {Program});
    QVERIFY(ldd.waitForFinished(60000));
    QCOMPARE(ldd.exitCode(), 0);
    const QByteArray libraries = ldd.readAllStandardOutput();
    QVERIFY2(libraries.contains("libQt6Gui.so"), libraries);
    QVERIFY2(!libraries.contains("libQt6Widgets"), libraries);
}

QTEST_GUILESS_MAIN(TestRenderProgram)
#include "tst_renderprogram.moc"
