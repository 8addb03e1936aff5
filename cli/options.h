#pragma once

#include <QStringList>

// qvpe's command line, read but not yet acted on.
struct Options {
    QString command;
    QStringList files;
    bool json = false;
    bool decimal = false;
    QString output;
    bool inPlace = false;
    bool fix = false;
    QString name;
    QString size;
    QString section;
    QString offset;
    QString base;
    QString dll;
    QStringList functions;
    QStringList ordinals;
    QString field;
    QString value;
    QString language;

    bool help = false;
    bool version = false;
    QString error; // non-empty when the command line cannot be used
};

// Reads `arguments` (the program name first). Options may come before or
// after the command and the files.
Options parseOptions(const QStringList& arguments);

// The usage text --help prints and a usage error follows.
QString usageText();

// The commands that change a file, and those that print a page.
bool isEditCommand(const QString& command);
