#include "fixtures.h"
#include "winerunner.h"

#include <QtTest>

// The PE32+ fixtures are the baseline that edited copies are compared
// against, so they must run under the runner exactly as described here.
class TestWineRunner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fixturesRun_data();
    void fixturesRun();
    void missingProgramFails();
};

void TestWineRunner::initTestCase()
{
    if (!wineAvailable())
        QFAIL("wine is not installed");
}

void TestWineRunner::fixturesRun_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("output");

    QTest::newRow("hello") << "hello64.exe"
                           << "hello from quorvane fixture\n";
    // Resolves two imports by name and two by ordinal from exports64.dll.
    QTest::newRow("useexports") << "useexports64.exe"
                                << "add=5 mul=20 hidden=42 secret=1234\n";
}

void TestWineRunner::fixturesRun()
{
    QFETCH(QString, program);
    QFETCH(QString, output);

    const WineResult result = runUnderWine(fixturePath(program));
    QVERIFY(result.started);
    QCOMPARE(result.output, output);
    QCOMPARE(result.exitCode, 0);
}

void TestWineRunner::missingProgramFails()
{
    const WineResult result = runUnderWine(fixturePath(QStringLiteral("no-such-program.exe")));
    QVERIFY(result.started);
    QVERIFY(result.exitCode != 0);
}

QTEST_APPLESS_MAIN(TestWineRunner)
#include "tst_winerunner.moc"
