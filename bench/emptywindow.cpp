// qv_emptywindow: what any Qt Widgets program pays to start here: an empty
// main window of our window's size, shown and painted once, then closed, on
// the same platform plugin as qv_startup. Start-up times are read against it.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1260, 668);
    window.show();
    QApplication::processEvents();
    return 0;
}
