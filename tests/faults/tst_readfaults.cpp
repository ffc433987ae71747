// Opening layout files that are short, long, odd or unreadable through the
// real window: what the store and the tiles get, and that nothing on disk
// changes until the user saves.

#include "FaultFixtures.h"

#include <Layout.h>
#include <ModalDriver.h>
#include <Picture.h>
#include <TileCell.h>
#include <TileGeometry.h>
#include <Unit1.h>
#include <WindowTest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace Fixtures;
using namespace ModalDriver;

namespace {

enum class Kind { File, Folder, Missing };
enum class Who { Current, Unprivileged, Root };

// Builds the window with its open dialog answered by answer.
std::unique_ptr<TForm1> openWindow(std::function<void(QFileDialog *)> answer)
{
    whenFileDialog(std::move(answer));
    try {
        return std::make_unique<TForm1>();
    } catch (...) {
        return nullptr;
    }
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Who)

class TestReadFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openLayout_data();
    void openLayout();

private:
    std::optional<ModalGuard> m_guard;
};

void TestReadFaults::initTestCase()
{
    WindowTest::initWindowTests();
}

void TestReadFaults::init()
{
    WindowTest::beginCase(m_guard);
}

void TestReadFaults::cleanup()
{
    WindowTest::endCase(m_guard);
}

void TestReadFaults::openLayout_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<Who>("who");
    // How many leading tiles take the file's bytes; the others stay 0.
    QTest::addColumn<int>("delivered");

    const auto file = Kind::File;
    const auto cur = Who::Current;
    const QString plain = QStringLiteral("layout.bin");
    QTest::newRow("0 bytes") << file << plain << 0 << 0644 << cur << 0;
    QTest::newRow("1 byte") << file << plain << 1 << 0644 << cur << 1;
    QTest::newRow("4095 bytes") << file << plain << 4095 << 0644 << cur << 4095;
    QTest::newRow("4096 bytes") << file << plain << 4096 << 0644 << cur << 4096;
    QTest::newRow("4097 bytes") << file << plain << 4097 << 0644 << cur << 4096;
    QTest::newRow("1 MiB") << file << plain << 1024 * 1024 << 0644 << cur << 4096;
    QTest::newRow("folder") << Kind::Folder << plain << 0 << 0755 << cur << 0;
    QTest::newRow("missing file") << Kind::Missing << plain << 0 << 0 << cur << 0;
    QTest::newRow("name with spaces and non-ASCII characters")
        << file << QStringLiteral("mein L\u00E4yout \u540D\u524D.bin") << 3000 << 0644 << cur
        << 3000;
    QTest::newRow("unreadable file (000), unprivileged")
        << file << plain << 4096 << 0000 << Who::Unprivileged << 0;
    // Root reads what nobody may; the layout opens as any other.
    QTest::newRow("unreadable file (000), as root")
        << file << plain << 4096 << 0000 << Who::Root << 4096;
}

void TestReadFaults::openLayout()
{
    QFETCH(Kind, kind);
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(int, mode);
    QFETCH(Who, who);
    QFETCH(int, delivered);

    if (who == Who::Root && !rowRunsAsRoot())
        return;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    const QByteArray bytes = seededBytes(quint32(size) + 3, size);
    if (kind == Kind::File)
        QVERIFY(putFile(path, bytes, mode_t(mode)));
    if (kind == Kind::Folder) {
        QVERIFY(QDir().mkdir(path));
        QVERIFY(putFile(path + QStringLiteral("/inside.bin"), seededBytes(5, LayoutSize), 0644));
    }
    if (who == Who::Unprivileged)
        QVERIFY(giveToNobody(dir.path()));
    const Snapshot before = snapshot(dir.path());

    std::optional<Unprivileged> user;
    if (who == Who::Unprivileged) {
        user.emplace();
        QVERIFY2(user->ok(), "could not act as the user nobody");
        QVERIFY(user->wasRoot() ? ::geteuid() == NobodyUid : ::geteuid() != 0);
        QCOMPARE(openError(path, O_RDONLY), EACCES);
    }
    if (who == Who::Root)
        QCOMPARE(openError(path, O_RDONLY), 0);
    std::unique_ptr<TForm1> form;
    if (kind == Kind::Folder) {
        // The dialog opens a folder rather than return it, yet the chosen
        // name can be a folder by the time it is read; the dialog is closed
        // as accepted with the name in its field, past that check.
        form = openWindow([path](QFileDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
            dialog->QDialog::accept();
        });
    } else {
        form = createForm(path);
    }
    QVERIFY(form);
    QVERIFY(allAnswered());
    QCOMPARE(form->FileName, path);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QByteArray expected(LayoutSize, '\0');
    expected.replace(0, delivered, bytes.left(delivered));
    QVERIFY2(store() == expected, difference(store(), expected).constData());
    QCOMPARE(form->Surface->cells().size(), std::size_t(LayoutSize));
    for (int tile = 0; tile < LayoutSize; ++tile) {
        TileCell *cell = form->Tiles[tile];
        QVERIFY(cell);
        QCOMPARE(cell->HelpContext(), qint16(tile));
        const Picture *picture = form->TilePictures[Layout[tile]];
        const qint64 wanted = picture ? picture->image().cacheKey() : QImage().cacheKey();
        QVERIFY2(cell->picture().cacheKey() == wanted,
                 qPrintable(QStringLiteral("tile %1 does not show the picture of code %2")
                                .arg(tile)
                                .arg(Layout[tile])));
    }

    // Clicks through the window change the store, and still nothing is written.
    form->ComboBox1->setCurrentIndex(0x2A);
    const int clicked[] = {3 * TileGeometry::Columns + 10, 10 * TileGeometry::Columns + 2};
    for (int tile : clicked) {
        const QPoint at = form->Surface->mapTo(form.get(), TileGeometry::tileRect(tile).center());
        QTest::mouseMove(form->windowHandle(), at);
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(Layout[tile], std::uint8_t(0x2A));
    }
    QCoreApplication::processEvents();
    user.reset();

    const Snapshot after = snapshot(dir.path());
    qInfo("read %d of %d bytes; on disk:\n%s", delivered, size, qPrintable(describe(after)));
    QCOMPARE(differences(before, after), QString());
}

QTEST_MAIN(TestReadFaults)
#include "tst_readfaults.moc"
