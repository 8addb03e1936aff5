#pragma once

#include <QString>
#include <QStringList>

// Where the user manual's first page is looked for, in order: installed
// beside the program, then in the source tree the program was built from
// (a program run from its build folder).
class UserManual {
public:
    static QStringList candidates();
    // The first candidate that exists, or an empty string.
    static QString indexPath();
};
