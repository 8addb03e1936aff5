// qv_openpages FILE: opens FILE in the real main window, builds every page,
// paints the first one and exits; 0 when FILE opened as a PE image. Timed as a
// whole process next to cat, pefile and objdump, so program start-up counts
// on both sides.

#include "mainwindow.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: qv_openpages FILE\n");
        return 2;
    }
    MainWindow window;
    window.show();
    window.openPath(arguments.at(1));
    QApplication::processEvents();
    return window.shownImage() ? 0 : 1;
}
