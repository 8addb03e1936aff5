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
    // --quit-after-open: ends once the file is opened and its pages are built
    // (and shown once), with status 0 when it opened as a PE file.
    bool quitAfterOpen = false;
};

// `arguments` as main() gets them, the program first. Qt's own options
// (-platform, -style, ...) are let through to the application.
CommandLine parseCommandLine(const QStringList& arguments);
