// qv_startup: the program starting with no file: the main window built, shown
// and painted once, then closed. bench.sh builds this same file against an
// earlier commit too, so it uses nothing but what main() uses, and the two
// start-ups differ only by the program under them.

#include "mainwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    MainWindow window;
    window.show();
    QApplication::processEvents();
    return 0;
}
