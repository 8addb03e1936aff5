#pragma once

#include <QCoreApplication>
#include <QString>

// Text of the last row of a page whose walk stopped at its list limit, so a
// user knows the list shown is not the whole table.
inline QString truncatedRowText()
{
    return QCoreApplication::translate("TruncatedRow", "……(列表过长，已截断)");
}
