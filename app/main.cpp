#include "commandline.h"
#include "fileencoding.h"
#include "languages.h"
#include "mainwindow.h"

#include "appsettings.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    useUtf8FileNames();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Read before the application exists: --help and --version need no display.
    const CommandLine command = parseCommandLine(arguments);
    // --lang, else the one chosen in the settings, else the locale's; a language we
    // do not have is refused in the settings' one.
    const QString language = isInterfaceLanguage(command.language) ? command.language : AppSettings().language();
    if (command.action != CommandLine::Action::Run) {
        // Read again with the interface language installed, still without a display.
        QCoreApplication core(argc, argv);
        installTranslations(core, language);
        const CommandLine said = parseCommandLine(arguments);
        const bool printed = said.action == CommandLine::Action::Print;
        std::fputs(said.text.toLocal8Bit().constData(), printed ? stdout : stderr);
        return printed ? 0 : 2;
    }
    QApplication app(argc, argv);
    installTranslations(app, language);
    MainWindow window;
    window.show();
    if (!command.file.isEmpty())
        window.openGiven(command.file);
    if (command.quitAfterOpen) {
        // The pages are built by now; the window is shown once before the end.
        QTimer::singleShot(
            0, &app, [&app, &window, &command] { app.exit(command.file.isEmpty() || window.shownImage() ? 0 : 1); });
    }
    return app.exec();
}
