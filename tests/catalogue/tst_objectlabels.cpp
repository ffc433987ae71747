// SPDX-License-Identifier: MIT
// The catalogue against what it is made from: every code is named as the
// real window's caption names it, from the same design, and the picture
// files it lists are the tiles' pictures that the pictures folder holds.

#include "app/Unit1.h"
#include "catalogue/ObjectCodes.h"
#include "catalogue/ObjectLabels.h"
#include "tests/support/ModalDriver.h"
#include "view/PickerLists.h"

#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestObjectLabels : public QObject
{
    Q_OBJECT

private slots:
    void asInTheCaption();
    void pictureFilesAsInTheFolder();
};

void TestObjectLabels::asInTheCaption()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::unique_ptr<TForm1> form =
        ModalDriver::createForm(dir.filePath(QStringLiteral("labels.bin")));
    QVERIFY(form);
    auto *lookup = form->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    QVERIFY(lookup);
    QCOMPARE(ObjectLabels::lookupCount(), lookup->count());
    // Out of order, so that a label that depends on the one looked up before
    // shows; the codes without an entry too.
    for (int step = 0; step < 256; ++step) {
        const int code = (step * 167) % 256;
        const std::string_view label = ObjectLabels::lookup(code);
        QCOMPARE(QString::fromUtf8(label.data(), qsizetype(label.size())),
                 PickerLists::lookupLabel(lookup, code));
    }
    QCOMPARE(ObjectLabels::lookup(-1), std::string_view());
    QCOMPARE(ObjectLabels::lookup(256), std::string_view());
}

void TestObjectLabels::pictureFilesAsInTheFolder()
{
    // A bitmap drawn but left out of the table would never be copied,
    // installed or shown; one listed twice would be read twice.
    QStringList listed;
    for (const ObjectCodes::PictureFile &file : ObjectCodes::PictureFiles)
        listed << QString::fromLatin1(file.name.data(), qsizetype(file.name.size()));
    QStringList unique = listed;
    unique.removeDuplicates();
    QCOMPARE(unique.size(), listed.size());

    const QDir folder(QStringLiteral(Q9_PICTURES_SOURCE_DIR));
    QStringList drawn = folder.entryList({QStringLiteral("*.bmp")}, QDir::Files);
    QVERIFY2(!drawn.isEmpty(), qPrintable(folder.path()));
    drawn.sort();
    listed.sort();
    QCOMPARE(listed, drawn);
}

QTEST_MAIN(TestObjectLabels)
#include "tst_objectlabels.moc"
