#pragma once

#include <QString>
#include <QStringList>

// What the program was started for, read from its arguments before any
// window exists: --help and --version print and end without a display.
struct CommandLine {
    enum class Action {
        Run,   // the window, opening `file` when one is given
        Print, // `text` to standard output, exit 0
        Fail   // `text` to standard error, exit 2
    };
    Action action = Action::Run;
    QString file;
    QString text;
    QString language; // --lang: an interface language, or empty for AppSettings::language()
};

// `arguments` as main() gets them, the program first. Qt's own options
// (-platform, -style, ...) are let through to the application.
CommandLine parseCommandLine(const QStringList& arguments);
