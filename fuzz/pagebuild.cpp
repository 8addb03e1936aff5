// qv_pagebuild <file>: opens the file in the real main window, shows every
// page and presses the first row of each, then prints how many rows each
// page holds and whether it ends in the row of a cut list. scripts/bounds.sh
// measures time and memory of this on crafted files.

#include "mainwindow.h"
#include "pagecatalogue.h"
#include "treeview.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTextStream>

#include <cstdio>

namespace {

const QString cutRow = QStringLiteral("……(列表过长，已截断)");

bool endsInCutRow(const QAbstractItemModel* model)
{
    const int rows = model->rowCount();
    return rows > 0 && model->index(rows - 1, 0).data().toString() == cutRow;
}

void quiet(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_pagebuild <file>\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    QApplication application(argc, argv);
    MainWindow window;
    window.show();
    window.openPath(QString::fromLocal8Bit(argv[1]));
    QApplication::processEvents();

    // Every page's button in the two navigation groups (not the tools
    // panel's, which edit), so each page is laid out and painted once.
    for (const PageEntry& page : pageCatalogue()) {
        if (!page.hasWindowPage())
            continue;
        const char* group = page.tab == PageEntry::StructureTab ? "groupBoxBtn" : "groupBox_Btn2";
        auto* box = window.findChild<QGroupBox*>(QString::fromLatin1(group));
        if (auto* button = box->findChild<QPushButton*>(page.buttonName())) {
            button->click();
            QApplication::processEvents();
        }
    }

    QTextStream out(stdout);
    for (TreeView* view : window.findChildren<TreeView*>()) {
        const QAbstractItemModel* model = static_cast<QAbstractItemView*>(view)->model();
        if (model && model->rowCount() > 0) {
            emit view->pressed(model->index(0, 0));
            QApplication::processEvents();
        }
    }
    for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        // Headers share their view's model and have no name.
        if (!model || model->rowCount() == 0 || view->objectName().isEmpty())
            continue;
        out << view->objectName() << " rows=" << model->rowCount() << (endsInCutRow(model) ? " cut" : "") << "\n";
    }
    return 0;
}
