#include "commandline.h"
#include "fileencoding.h"
#include "mainwindow.h"
#include "qttranslations.h"

#include "appsettings.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    useUtf8FileNames();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Read before the application exists: --help and --version need no display.
    const CommandLine command = parseCommandLine(arguments);
    if (command.action != CommandLine::Action::Run) {
        const bool printed = command.action == CommandLine::Action::Print;
        std::fputs(command.text.toLocal8Bit().constData(), printed ? stdout : stderr);
        return printed ? 0 : 2;
    }
    QApplication app(argc, argv);
    installQtTranslations(app, AppSettings().language());
    MainWindow window;
    window.show();
    if (!command.file.isEmpty())
        window.openGiven(command.file);
    return app.exec();
}
