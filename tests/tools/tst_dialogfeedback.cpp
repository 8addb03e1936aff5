// The problem report: what it names, that the file's path appears only when
// asked for, and that it outlives the image it summarises.

#include "dialogfeedback.h"
#include "fixtures.h"
#include "peimage.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

class TestDialogFeedback : public QObject {
    Q_OBJECT
private slots:
    void withoutFile();
    void fileSummary_data();
    void fileSummary();
};

void TestDialogFeedback::withoutFile()
{
    DialogFeedback dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("反馈"));
    const auto* box = dialog.findChild<QPlainTextEdit*>("plainTextEdit_report");
    QVERIFY(box && box->isReadOnly());
    const QString report = box->toPlainText();
    QCOMPARE(report, dialog.report());
    // The version is matched by pattern rather than by a fixed value, so the check holds whatever
    // the version and build date are; on failure the whole report is printed.
    QVERIFY2(report.contains(
                 QRegularExpression(QStringLiteral("Quorvane \\d+\\.\\d+\\.\\d+（构建日期 \\d{4}-\\d\\d-\\d\\d）"))),
             qPrintable(report));
    // Both the Qt the program runs against (qVersion) and the one it was compiled with
    // (QT_VERSION_STR) must appear, in that order, in one line.
    QVERIFY(report.contains(QStringLiteral("运行 %1，编译 %2").arg(qVersion(), QT_VERSION_STR)));
    QVERIFY(report.contains(QSysInfo::prettyProductName()));
    QVERIFY(report.contains(QSysInfo::currentCpuArchitecture()));
    QVERIFY(report.contains(QStringLiteral("未打开文件")));

    // A closed file leaves no summary behind.
    std::unique_ptr<PeImage> image(PeImage::fromBytes(readFile(fixturePath("hello32.exe")), "x.exe"));
    // setFile with an image replaces the no-file line with the file's summary, and setFile with
    // nullptr brings the line back.
    dialog.setFile(image.get(), false);
    QVERIFY(!dialog.report().contains(QStringLiteral("未打开文件")));
    dialog.setFile(nullptr, false);
    QVERIFY(dialog.report().contains(QStringLiteral("未打开文件")));
}

void TestDialogFeedback::fileSummary_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("PE32 exe") << "hello32.exe" << false
                              << QStringList{"  运行平台：0x14c (x86)", "  格式：PE32",
                                             "  子系统：0x3 (Windows 控制台)", "  已修改：否"};
    QTest::newRow("PE32+ exe, modified") << "hello64.exe" << true
                                         << QStringList{"  运行平台：0x8664 (x86-64)", "  格式：PE32+", "  已修改：是"};
    QTest::newRow("PE32+ dll") << "exports64.dll" << false
                               << QStringList{"  格式：PE32+", "  文件属性：0x222e", "  已修改：否"};
}

void TestDialogFeedback::fileSummary()
{
    QFETCH(QString, fixture);
    QFETCH(bool, modified);
    QFETCH(QStringList, lines);
    const QString path = fixturePath(fixture);
    const QByteArray bytes = readFile(path);
    // The full path is passed as the image's name, so the later checks that neither the path nor
    // the bare fixture name shows in the report test something.
    std::unique_ptr<PeImage> image(PeImage::fromBytes(bytes, path));
    QVERIFY(image && image->fileBuffer());
    // The section count is read while the image still exists, because the expected line is built
    // only after the image is reset.
    const int sections = image->fileHeader()->NumberOfSections;

    DialogFeedback dialog;
    dialog.setFile(image.get(), modified);
    // Only values were taken: the report stays whole once the image is gone.
    image.reset();
    // The size and section-count lines are added here because they depend on the fixture's bytes,
    // which the data table cannot know.
    lines << QStringLiteral("  文件大小：%1字节").arg(bytes.size()) << QStringLiteral("  区段数目：%1").arg(sections);
    // Lines are compared whole, so each expected line must match exactly, including its two-space
    // indent.
    const QStringList shown = dialog.report().split('\n');
    for (const QString& line : lines)
        QVERIFY2(shown.contains(line), qPrintable(line + " not in\n" + dialog.report()));
    // By default the path is left out; checking the bare file name as well catches a report that
    // shows only the name.
    QVERIFY(!dialog.report().contains(path));
    QVERIFY(!dialog.report().contains(fixture));

    auto* includePath = dialog.findChild<QCheckBox*>("checkBox_includePath");
    auto* box = dialog.findChild<QPlainTextEdit*>("plainTextEdit_report");
    QCOMPARE(includePath->text(), QStringLiteral("包含文件路径"));
    // Ticking the box adds a "  路径：" line with the full path, and the text box is updated at once,
    // not only report().
    includePath->click();
    QVERIFY(dialog.report().split('\n').contains(QStringLiteral("  路径：") + path));
    QVERIFY(box->toPlainText().contains(path));

    auto* copy = dialog.findChild<QPushButton*>("btn_copy");
    QCOMPARE(copy->text(), QStringLiteral("复制"));
    copy->click();
    // Copy puts the report on the application clipboard, path line included, since the box is
    // still ticked here.
    QCOMPARE(QGuiApplication::clipboard()->text(), dialog.report());

    includePath->click();
    // Unticking removes the path again, so the box switches the line both ways rather than adding
    // it once.
    QVERIFY(!box->toPlainText().contains(path));
}

QTEST_MAIN(TestDialogFeedback)
#include "tst_dialogfeedback.moc"
