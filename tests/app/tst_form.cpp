#include <ModalDriver.h>
#include <Unit1.h>

#include <QTemporaryDir>
#include <QTest>

class TestForm : public QObject
{
    Q_OBJECT

private slots:
    void smoke()
    {
        QTemporaryDir dir;
        auto form = ModalDriver::createForm(dir.filePath(QStringLiteral("new")));
        QVERIFY(form);
        QCOMPARE(form->FileName, dir.filePath(QStringLiteral("new.bin")));
        QVERIFY(form->Tiles[4095]);
        QVERIFY(ModalDriver::allAnswered());
    }
};

QTEST_MAIN(TestForm)
#include "tst_form.moc"
