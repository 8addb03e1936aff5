#pragma once

#include <QString>
#include <QStringList>

// Where the user manual's first page is looked for, in order: installed
// beside the program, then in the source tree the program was built from
// (a program run from its build folder). The English manual lies in each
// folder's en/ and is looked for before the folder's Chinese one while the
// interface is English; the Chinese one is the fallback where it is missing.
class UserManual {
public:
    static QStringList candidates();
    // The first candidate that exists, or an empty string.
    static QString indexPath();

    // The manual folders, in the order they are looked in.
    static QStringList folders();
    // The first pages to try in `folders`, folder by folder: its
    // en/index.html when `english`, then its index.html.
    static QStringList candidates(const QStringList& folders, bool english);
    // The first of `paths` that is a file, or an empty string.
    static QString firstFile(const QStringList& paths);
    // Whether the interface speaks English, as the menu entry opening the
    // manual does.
    static bool interfaceIsEnglish();
};
