#include "fileencoding.h"
#include "mainwindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    useUtf8FileNames();
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    return app.exec();
}
