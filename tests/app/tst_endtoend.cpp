// A user's whole road through the real main window: open a program, add an
// import of a DLL from the import page's menu, refresh, save, and let wine
// load the saved program together with that DLL.

#include "dialogaddimp.h"
#include "fixtures.h"
#include "mainwindow.h"
#include "mymenubar.h"
#include "peimage.h"
#include "winerunner.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QStringList topLevelTexts(const QAbstractItemModel* model)
{
    QStringList texts;
    for (int row = 0; model && row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts;
}

// Drops `path` on a widget the way a drag from a file manager ends.
void dropFile(QWidget* target, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(QPointF(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addedImportIsLoadedByWine();

private:
    template <typename T> T* child(const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    // Right-clicks the import tree's first DLL and chooses "新增导入表"; while
    // the dialog runs modal, `inDialog` acts on it. False when no dialog came.
    bool chooseAddImport(const std::function<void(DialogAddImp*)>& inDialog);

    std::unique_ptr<MainWindow> window;
};

void TestEndToEnd::init()
{
    window = std::make_unique<MainWindow>();
    window->show();
}

void TestEndToEnd::cleanup()
{
    window.reset();
}

bool TestEndToEnd::chooseAddImport(const std::function<void(DialogAddImp*)>& inDialog)
{
    struct Outcome {
        bool menuShown = false;
        bool dialogRan = false;
    };
    // Shared with the timers, which may outlive this call when no dialog opens.
    auto outcome = std::make_shared<Outcome>();
    QTimer::singleShot(0, [outcome, inDialog] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        outcome->menuShown = true;
        QAction* addImport = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("新增导入表"))
                addImport = action;
        }
        if (!addImport) {
            menu->close();
            return;
        }
        // Runs inside the dialog's own modal loop.
        QTimer::singleShot(0, [outcome, inDialog] {
            auto* dialog = qobject_cast<DialogAddImp*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            outcome->dialogRan = true;
            inDialog(dialog);
            if (dialog->isVisible())
                dialog->close();
        });
        menu->setActiveAction(addImport);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    auto* tree = child<QTreeView>("treeView_import");
    const QRect firstRow = tree->visualRect(tree->model()->index(0, 0));
    emit tree->customContextMenuRequested(firstRow.center());
    QCoreApplication::processEvents();
    return outcome->menuShown && outcome->dialogRan;
}

void TestEndToEnd::addedImportIsLoadedByWine()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath("hello64.exe");
    QVERIFY(QFile::copy(fixturePath("hello64.exe"), program));
    QVERIFY(QFile::copy(fixturePath("sayhi64.dll"), folder.filePath("sayhi64.dll")));
    window->openPath(program);
    QVERIFY(window->shownImage());
    QTest::mouseClick(child<QPushButton>("btn_import"), Qt::LeftButton);
    auto* tree = child<QTreeView>("treeView_import");
    const QStringList dllsBefore = topLevelTexts(tree->model());
    QVERIFY(!dllsBefore.isEmpty());
    QVERIFY(!dllsBefore.contains(QStringLiteral("sayhi64.dll")));

    const bool ran = chooseAddImport([](DialogAddImp* dialog) {
        dropFile(dialog, fixturePath("sayhi64.dll"));
        QCOMPARE(dialog->findChild<QLineEdit*>("line_dll")->text(), QStringLiteral("sayhi64.dll"));
        auto* apis = dialog->findChild<QComboBox*>("comboBox_api");
        apis->setCurrentIndex(apis->findText(QStringLiteral("SayHi")));
        QTest::mouseClick(dialog->findChild<QToolButton*>("tool_addFun"), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>("btn_confirm"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    });
    QVERIFY(ran);

    // Until the refresh the page shows the old state, and refuses to open the
    // dialog on descriptors that are gone.
    QCOMPARE(topLevelTexts(tree->model()), dllsBefore);
    QVERIFY(!chooseAddImport([](DialogAddImp*) {}));
    const QList<QLabel*> labels = child<QStatusBar>("statusBar")->findChildren<QLabel*>();
    QVERIFY(!labels.isEmpty());
    QCOMPARE(labels.first()->text(), QStringLiteral("数据已失效，请刷新后再试"));

    QAction* refresh = child<MyMenuBar>("menuBar")->refreshAction;
    QCOMPARE(refresh->shortcut(), QKeySequence(Qt::Key_F5));
    refresh->trigger();
    QCOMPARE(topLevelTexts(tree->model()), dllsBefore + QStringList{"sayhi64.dll"});

    child<MyMenuBar>("menuBar")->saveAction->trigger();
    if (!wineAvailable())
        QSKIP("wine is not installed");
    const WineResult run = runUnderWine(program);
    QVERIFY(run.started);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.output.contains(QStringLiteral("sayhi loaded\n")), qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("hello from quorvane fixture\n")), qPrintable(run.output));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
