// The window in English: with the English translation installed, no text the
// user reads — menus, buttons, labels, tabs, the pages' headers and cells,
// the tools and every dialog — is left in Chinese. A screenshot of it is
// kept in the build folder (english-window-N.png, one a tab) for a look.

#include "dialogabout.h"
#include "dialogaddimp.h"
#include "dialogcount.h"
#include "dialogfeedback.h"
#include "dialogfind.h"
#include "dialoggoto.h"
#include "dialogsettings.h"
#include "dialogstrings.h"
#include "fixtures.h"
#include "frametool.h"
#include "languages.h"
#include "mainwindow.h"
#include "peimage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

namespace {

// True when the text holds at least one character from the CJK symbols and punctuation, CJK
// unified ideographs or halfwidth and fullwidth forms blocks, so a translated sentence that kept
// only a fullwidth comma or colon still counts as Chinese. An empty text never matches.
bool hasChinese(const QString& text)
{
    // Static, so the pattern is compiled once and reused by every call that chineseTexts makes.
    static const QRegularExpression chinese(
        QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return chinese.match(text).hasMatch();
}

// Every text of `root` and the widgets in it that a user reads, each with
// where it was found.
QStringList chineseTexts(QWidget* root)
{
    QStringList found;
    // Each offending text adds one line, "objectName what: text". Texts without Chinese add
    // nothing, so a fully translated window gives an empty list.
    const auto check = [&found](const QObject* where, const QString& what, const QString& text) {
        if (hasChinese(text))
            found << QStringLiteral("%1 %2: %3").arg(where->objectName(), what, text);
    };
    // findChildren searches recursively, so widgets at any depth are visited, including menus and
    // dialogs parented to the root. It leaves the root out, hence the prepend.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        // Title and tips are checked on every widget whatever its kind. The casts below add the
        // texts of each kind, and a widget that passes several casts is checked for each of them.
        check(widget, QStringLiteral("title"), widget->windowTitle());
        check(widget, QStringLiteral("tool tip"), widget->toolTip());
        check(widget, QStringLiteral("status tip"), widget->statusTip());
        if (auto* label = qobject_cast<QLabel*>(widget))
            check(widget, QStringLiteral("label"), label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            check(widget, QStringLiteral("button"), button->text());
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            check(widget, QStringLiteral("group"), group->title());
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            check(widget, QStringLiteral("placeholder"), line->placeholderText());
        if (auto* menu = qobject_cast<QMenu*>(widget))
            check(widget, QStringLiteral("menu"), menu->title());
        // Every tab's caption is read, not only the one shown, so hidden pages cannot keep a
        // Chinese tab name.
        if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                check(widget, QStringLiteral("tab"), tabs->tabText(i));
        }
        // Each item is checked, and an empty combo adds nothing. The name test is repeated for
        // every item of the language chooser.
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i) {
                // A language is named in itself.
                if (combo->objectName() != QLatin1String("comboBox_language"))
                    check(widget, QStringLiteral("choice"), combo->itemText(i));
            }
        }
        // Actions are reported under the action's own object name. An action added to several
        // widgets is reported once for each widget that holds it.
        for (QAction* action : widget->actions()) {
            check(action, QStringLiteral("action"), action->text());
            check(action, QStringLiteral("action tip"), action->toolTip());
            check(action, QStringLiteral("action status"), action->statusTip());
        }
        // A view without a model is passed over by the continue. Because this is the last check in
        // the loop body, the widget's other texts have already been read.
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            const QAbstractItemModel* model = view->model();
            if (!model)
                continue;
            // Only the horizontal headers of the top level are read.
            for (int column = 0; column < model->columnCount(); ++column)
                check(widget, QStringLiteral("header"), model->headerData(column, Qt::Horizontal).toString());
            // The first rows and their children are enough to meet every
            // kind of row a page makes.
            QList<QModelIndex> parents{QModelIndex()};
            while (!parents.isEmpty()) {
                const QModelIndex parent = parents.takeFirst();
                // At most 200 rows per parent are read, which bounds the time spent on long tables
                // such as a section's data.
                for (int row = 0; row < qMin(model->rowCount(parent), 200); ++row) {
                    for (int column = 0; column < model->columnCount(parent); ++column) {
                        const QModelIndex index = model->index(row, column, parent);
                        check(widget, QStringLiteral("cell"), index.data().toString());
                        check(widget, QStringLiteral("cell tip"), index.data(Qt::StatusTipRole).toString());
                        check(widget, QStringLiteral("cell tool tip"), index.data(Qt::ToolTipRole).toString());
                    }
                    // Children are looked for only under a row's first column, where the trees
                    // here hang their child rows.
                    const QModelIndex first = model->index(row, 0, parent);
                    if (model->hasChildren(first))
                        parents << first;
                }
            }
        }
    }
    // The findings come back in visiting order: the root first, then its children as findChildren
    // lists them.
    return found;
}

} // namespace

// QtTest runs the private slots in declaration order. initTestCase runs once before all of them,
// and windowWithEveryPage runs once for each row its _data slot adds.
class TestEnglishWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowWithEveryPage_data();
    void windowWithEveryPage();
    void dialogs();
};

void TestEnglishWindow::initTestCase()
{
    // Switches off debug output of every logging category, so the log holds little beyond the
    // failures.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // The English translation must install. Without it, every later check would be comparing the
    // Chinese source strings.
    QVERIFY(installTranslations(*QCoreApplication::instance(), QStringLiteral("en")));
}

void TestEnglishWindow::windowWithEveryPage_data()
{
    // One row per file, each opened in its own window so that its pages are filled.
    QTest::addColumn<QString>("file");
    // Between them: resources, delay imports, debug data, load configuration,
    // exceptions, a signature, .NET and exports.
    for (const char* name : {"hello64.exe", "delayuse64.exe", "debuginfo64.exe", "loadconfig64.exe", "dotnet.exe",
                             "exports32.dll", "arm64.exe"})
        QTest::newRow(name) << fixturePath(QString::fromLatin1(name));
    // A signature whose names are all Latin (the fixtures' test CA has a Chinese one).
    QTest::newRow("signature.exe") << QDir(corpusDir()).filePath(QStringLiteral("signature.exe"));
}

void TestEnglishWindow::windowWithEveryPage()
{
    QFETCH(QString, file);
    // A fresh window for each row, sized so pages and buttons get a realistic layout before
    // anything is measured.
    MainWindow window;
    window.resize(1280, 860);
    window.show();
    window.openGiven(file);
    // Opening the calculator and the tools makes their widgets children of the window, so their
    // texts are checked too.
    window.calculator();
    window.tools();
    // Lets queued work fill the pages before their texts are read.
    QCoreApplication::processEvents();
    const QStringList left = chineseTexts(&window);
    // The failure message carries at most the first 20 findings.
    QVERIFY2(left.isEmpty(), qPrintable(left.mid(0, 20).join(QLatin1Char('\n'))));
    // The width checks and the screenshots are made once, for the hello64.exe row only.
    if (!file.endsWith(QLatin1String("hello64.exe")))
        return;
    // Every name on the page buttons fits its button.
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        // Only the buttons that sit directly in one of the two button columns are measured. Any
        // other push button is ignored.
        const QString column = button->parentWidget()->objectName();
        if (column == QLatin1String("groupBoxBtn") || column == QLatin1String("groupBox_Btn2"))
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width(),
                     qPrintable(button->text()));
    }
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    QVERIFY(tabs);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        // Each tab is made current and events are processed before the grab, so each picture shows
        // that tab's page painted. They are saved in the working directory as
        // english-window-N.png, where N is the tab index.
        tabs->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        window.grab().save(QStringLiteral("english-window-%1.png").arg(tab));
    }
}

void TestEnglishWindow::dialogs()
{
    // The image is declared before the vector, so the dialogs are destroyed first and never
    // outlive the image whose pointer three of them hold.
    std::unique_ptr<PeImage> image(new PeImage(fixturePath(QStringLiteral("hello64.exe"))));
    // A null buffer means the fixture did not load, and the dialogs that take the image would have
    // nothing to show.
    QVERIFY(image->fileBuffer());
    std::vector<std::unique_ptr<QWidget>> dialogs;
    // Every dialog is made without a parent and owned by the vector alone.
    dialogs.emplace_back(new DialogAbout);
    dialogs.emplace_back(new DialogAddImp(nullptr, image.get()));
    dialogs.emplace_back(new DialogCount(nullptr, image.get()));
    dialogs.emplace_back(new DialogFeedback);
    dialogs.emplace_back(new DialogSettings);
    dialogs.emplace_back(new DialogFind);
    dialogs.emplace_back(new DialogGoto);
    dialogs.emplace_back(new DialogStrings);
    dialogs.emplace_back(new FrameTool(nullptr, image.get()));
    for (const auto& dialog : dialogs) {
        // Shown and given a turn of the event loop before grabbing and checking, so texts set when
        // a dialog first shows are in place.
        dialog->show();
        QCoreApplication::processEvents();
        // Each picture is named after the widget's class, for example english-DialogGoto.png.
        dialog->grab().save(
            QStringLiteral("english-%1.png").arg(QString::fromLatin1(dialog->metaObject()->className())));
        const QStringList left = chineseTexts(dialog.get());
        // The failure message starts with the class name, so the failing dialog can be told apart
        // from the others.
        QVERIFY2(left.isEmpty(), qPrintable(QString::fromLatin1(dialog->metaObject()->className()) + QLatin1Char('\n') +
                                            left.mid(0, 20).join(QLatin1Char('\n'))));
    }
}

QTEST_MAIN(TestEnglishWindow)
#include "tst_englishwindow.moc"
