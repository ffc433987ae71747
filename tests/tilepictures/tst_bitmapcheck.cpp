// SPDX-License-Identifier: MIT
// The bitmap check mirrors the bitmap reader of one version of Qt: on any
// other version this test fails, so that an upgrade of Qt has someone read
// its reader (qbmphandler.cpp) again and bring the check in line, before a
// file that the new reader reads otherwise gets past it.

#include "tilepictures/BitmapCheck.h"

#include <QtTest>

class TestBitmapCheck : public QObject
{
    Q_OBJECT

private slots:
    void mirroredReader_data();
    void mirroredReader();
};

void TestBitmapCheck::mirroredReader_data()
{
    QTest::addColumn<QByteArray>("version");
    // The reader that runs is the one of the Qt library loaded, which may be
    // newer than the one built against.
    QTest::newRow("the Qt this test runs on") << QByteArray(qVersion());
    QTest::newRow("the Qt this test was built with") << QByteArray(QT_VERSION_STR);
    // The check itself: it fails when told another version.
    QTest::newRow("told Qt 6.4.3") << QByteArray("6.4.3");
    QTest::newRow("told Qt 6.5.0") << QByteArray("6.5.0");
    QTest::newRow("told Qt 6.4") << QByteArray("6.4");
}

void TestBitmapCheck::mirroredReader()
{
    QFETCH(QByteArray, version);
    const char *const otherVersion = "another Qt's reader is not the one that the check mirrors";
    QEXPECT_FAIL("told Qt 6.4.3", otherVersion, Continue);
    QEXPECT_FAIL("told Qt 6.5.0", otherVersion, Continue);
    QEXPECT_FAIL("told Qt 6.4", otherVersion, Continue);
    QVERIFY2(
        bitmapCheckMirrors(version.constData()),
        qPrintable(QStringLiteral("the bitmap check mirrors the reader of Qt %1, not of Qt %2: "
                                  "compare qbmphandler.cpp of Qt %2 with checkBitmap "
                                  "(tilepictures/BitmapCheck.cpp), bring the check in line "
                                  "and name Qt %2 in BitmapCheckQtVersion")
                       .arg(QLatin1String(BitmapCheckQtVersion), QLatin1String(version))));
}

QTEST_GUILESS_MAIN(TestBitmapCheck)
#include "tst_bitmapcheck.moc"
