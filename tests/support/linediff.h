#pragma once

#include <QString>
#include <QStringList>

// The first line where two dumps differ, for a readable failure: "row N:
// <first> A, <second> B" ("(none)" past the end of one), or empty when they
// are the same.
QString firstDifference(const QStringList& first, const QStringList& second, const QString& firstName,
                        const QString& secondName);
