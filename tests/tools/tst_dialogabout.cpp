/*
 * Builds the about dialog and checks what a user sees in it: its title, its fixed 400 by 300 size
 * and that it is not modal; a disabled, read-only credit line in 12-point Arial; and a text
 * browser that opens external links. The browser's plain text is compared line by line, then the
 * last block's fragments are walked to find the link.
 */
#include "dialogabout.h"

#include <QLineEdit>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QtTest>

class TestDialogAbout : public QObject {
    Q_OBJECT
private slots:
    void textsAndLink();
};

void TestDialogAbout::textsAndLink()
{
    DialogAbout about;
    QCOMPARE(about.windowTitle(), QStringLiteral("关于"));
    QCOMPARE(about.size(), QSize(400, 300));
    QVERIFY(!about.isModal());

    auto* credit = about.findChild<QLineEdit*>("lineEdit");
    QVERIFY(credit);
    QCOMPARE(credit->text(), QStringLiteral("Quorvane：  Quorvane"));
    QVERIFY(!credit->isEnabled());
    QVERIFY(credit->isReadOnly());
    QCOMPARE(credit->font().family(), QStringLiteral("Arial"));
    QCOMPARE(credit->font().pointSize(), 12);

    auto* browser = about.findChild<QTextBrowser*>("textBrowser");
    QVERIFY(browser);
    QVERIFY(browser->openLinks());
    QVERIFY(browser->openExternalLinks());
    const QString link = QStringLiteral("https://quorvane.invalid/");
    const QStringList lines = {QString(), QStringLiteral("版本： 0.1.0"), QStringLiteral("发布时间： 2019-12-23"),
                               QStringLiteral("作者： Quorvane"), QStringLiteral("链接：") + link};
    // The expected list starts with an empty string, so the browser's text must begin with a line
    // break before the version line.
    QCOMPARE(browser->toPlainText().split('\n'), lines);

    // The link's visible text is its own target, underlined in blue.
    const QTextBlock last = browser->document()->lastBlock();
    bool linkFound = false;
    // Only anchor fragments are checked, so the plain label text before the link in the same block
    // is skipped.
    for (auto it = last.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.charFormat().isAnchor())
            continue;
        linkFound = true;
        QCOMPARE(fragment.text(), link);
        QCOMPARE(fragment.charFormat().anchorHref(), link);
        QVERIFY(fragment.charFormat().fontUnderline());
        QCOMPARE(fragment.charFormat().foreground().color(), QColor("#0000ff"));
    }
    // Without this, a last block holding no anchor would pass, since the checks inside the loop
    // would never run.
    QVERIFY(linkFound);
}

QTEST_MAIN(TestDialogAbout)
#include "tst_dialogabout.moc"
