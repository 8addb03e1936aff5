#include "mainwindow.h"

#include <QApplication>
#include <QTextCodec>

int main(int argc, char* argv[])
{
    // Paths reach the file functions in the locale's 8-bit encoding; make that
    // UTF-8 whatever the locale says, so a Chinese file name opens and saves
    // under LANG=C too.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    return app.exec();
}
