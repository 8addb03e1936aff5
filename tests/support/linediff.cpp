/*
 * Walks both lists up to the longer one's length, using "(none)" for rows missing from the
 * shorter, and reports the first row whose entries differ, counting rows from zero.
 */
#include "linediff.h"

QString firstDifference(const QStringList& first, const QStringList& second, const QString& firstName,
                        const QString& secondName)
{
    for (int i = 0; i < qMax(first.size(), second.size()); ++i) {
        const QString a = first.value(i, QStringLiteral("(none)"));
        const QString b = second.value(i, QStringLiteral("(none)"));
        if (a != b)
            return QStringLiteral("row %1: %2 %3, %4 %5").arg(i).arg(firstName, a, secondName, b);
    }
    return QString();
}
