// SPDX-License-Identifier: MIT
// q9layout's labels against the real window: every code is named as the
// window's caption names it, from the same design.

#include <ModalDriver.h>
#include <ObjectCatalogue.h>
#include <ObjectLabels.h>
#include <Unit1.h>

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

class TestObjectLabels : public QObject
{
    Q_OBJECT

private slots:
    void asInTheCaption();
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
    QCOMPARE(lookupLabelCount(), lookup->count());
    // Out of order, so that a label that depends on the one looked up before
    // shows; the codes without an entry too.
    for (int step = 0; step < 256; ++step) {
        const int code = (step * 167) % 256;
        const std::string_view label = lookupLabel(code);
        QCOMPARE(QString::fromUtf8(label.data(), qsizetype(label.size())),
                 LookupLabel(lookup, code));
    }
    QCOMPARE(lookupLabel(-1), std::string_view());
    QCOMPARE(lookupLabel(256), std::string_view());
}

QTEST_MAIN(TestObjectLabels)
#include "tst_objectlabels.moc"
