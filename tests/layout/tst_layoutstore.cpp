// SPDX-License-Identifier: MIT
// The layout store and its files beyond the table that it shares with the
// file functions (tst_layoutfile): reads that must not wait, bytes that a
// text mode would change, and each tile at its offset.

#include "layout/Layout.h"

#include "fileservice/FileDescriptor.h"
#include "tests/support/Bytes.h"
#include "tests/support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Fixtures;

namespace {

// Seeded codes, so that a byte that lands at the wrong offset shows. The
// store's codes have the high bit clear and a file's have it set, so the two
// never agree at any offset, and neither is ever 0.
QByteArray storeCodes()
{
    return seededBytes(1, LayoutSize, 0x01, 0x7F);
}

QByteArray fileCodes(int size)
{
    return seededBytes(2, size, 0x81, 0xFF);
}

bool makeLink(const QString &text, const QString &link)
{
    return ::symlink(encoded(text).constData(), encoded(link).constData()) == 0;
}

} // namespace

class TestLayoutStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlBytesSurviveReadAndWrite();
    void readWithoutWaiting_data();
    void readWithoutWaiting();

    void writePutsTileAtItsOffset_data();
    void writePutsTileAtItsOffset();
};

void TestLayoutStore::init()
{
    clearStore();
}

void TestLayoutStore::cleanup()
{
    clearStore();
}

// What a read finds in files that are no plain file, where a read that waits
// for more would wait for ever. Each read gets 10 s: the alarm then ends the
// test program.
void TestLayoutStore::readWithoutWaiting_data()
{
    QTest::addColumn<QString>("device"); // a device to link to, else a named pipe
    // Bytes waiting in the pipe, -1 for a pipe that nobody holds open.
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int>("bytesRead");
    QTest::addColumn<bool>("longer");

    QTest::newRow("named pipe, nobody writing") << QString() << -1 << 0 << false;
    QTest::newRow("named pipe, writer open, nothing written") << QString() << 0 << 0 << false;
    QTest::newRow("named pipe, writer open, 100 bytes") << QString() << 100 << 100 << false;
    QTest::newRow("named pipe, writer open, 4096 bytes") << QString() << 4096 << 4096 << false;
    QTest::newRow("named pipe, writer open, 5000 bytes") << QString() << 5000 << 4096 << true;
    QTest::newRow("/dev/null") << QStringLiteral("/dev/null") << 0 << 0 << false;
    QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero") << 0 << 4096 << true;
}

void TestLayoutStore::readWithoutWaiting()
{
    QFETCH(QString, device);
    QFETCH(int, waiting);
    QFETCH(int, bytesRead);
    QFETCH(bool, longer);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("layout.bin"));
    FileDescriptor writer;
    const QByteArray bytes = fileCodes(qMax(waiting, 0));
    if (!device.isEmpty()) {
        QVERIFY(makeLink(device, path));
    } else {
        QVERIFY(::mkfifo(encoded(path).constData(), 0644) == 0);
        if (waiting >= 0) {
            // Open for reading too, so that this open does not wait.
            writer =
                FileDescriptor(::open(encoded(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
            QVERIFY(writer.isOpen());
            QCOMPARE(::write(writer.get(), bytes.constData(), size_t(bytes.size())),
                     ssize_t(bytes.size()));
        }
    }

    LayoutBytes layout;
    layout.fill(0xEE);
    const int descriptors = openDescriptorCount();
    ::signal(SIGALRM, [](int) {
        static const char message[] = "FAIL!  : the read still waits after 10 s\n";
        (void)!::write(STDERR_FILENO, message, sizeof message - 1);
        ::_exit(1);
    });
    ::alarm(10);
    const ReadResult result = readLayout(encoded(path).toStdString(), layout);
    ::alarm(0);
    QCOMPARE(openDescriptorCount(), descriptors);
    QVERIFY(result.opened);
    QCOMPARE(result.error, 0);
    QCOMPARE(int(result.bytesRead), bytesRead);
    QCOMPARE(result.longer, longer);
    QByteArray expected(LayoutSize, char(0xEE));
    expected.replace(0, bytesRead,
                     device == u"/dev/zero" ? QByteArray(bytesRead, '\0') : bytes.left(bytesRead));
    const QByteArray seen(reinterpret_cast<const char *>(layout.data()), LayoutSize);
    QVERIFY2(seen == expected, difference(seen, expected).constData());
}

// Bytes that text-mode reading or writing would turn into something else:
// CR, LF and CR LF, the DOS end-of-file mark 0x1A, 0x00 and 0xFF.
void TestLayoutStore::controlBytesSurviveReadAndWrite()
{
    QByteArray bytes = fileCodes(LayoutSize);
    const std::pair<int, char> placed[] = {{0, '\x00'},    {13, '\x0D'},   {26, '\x1A'},
                                           {64, '\x0A'},   {255, '\xFF'},  {1000, '\x0D'},
                                           {1001, '\x0A'}, {2048, '\x00'}, {4095, '\x1A'}};
    for (const auto &[offset, code] : placed)
        bytes[offset] = code;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    const QString copy = dir.filePath(QStringLiteral("copy.bin"));
    QVERIFY(putFile(source, bytes, 0644));

    setStore(storeCodes());
    ReadLayoutFile(source.toStdString());
    QVERIFY2(store() == bytes, difference(store(), bytes).constData());
    QVERIFY(WriteLayoutFile(copy.toStdString()));
    QVERIFY2(fileBytes(copy) == bytes, difference(fileBytes(copy), bytes).constData());
}

void TestLayoutStore::writePutsTileAtItsOffset_data()
{
    QTest::addColumn<int>("tile");

    QTest::newRow("tile 0 (row 0, column 0)") << 0;
    QTest::newRow("tile 63 (row 0, column 63)") << 63;
    QTest::newRow("tile 64 (row 1, column 0)") << 64;
    QTest::newRow("tile 4095 (row 63, column 63)") << 4095;
}

void TestLayoutStore::writePutsTileAtItsOffset()
{
    QFETCH(int, tile);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("layout.bin"));
    Layout[tile] = 0x27;
    QVERIFY(WriteLayoutFile(path.toStdString()));

    QByteArray expected(LayoutSize, '\0');
    expected[tile] = '\x27';
    QVERIFY2(fileBytes(path) == expected, difference(fileBytes(path), expected).constData());
}

QTEST_GUILESS_MAIN(TestLayoutStore)
#include "tst_layoutstore.moc"
