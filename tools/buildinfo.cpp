#include "buildinfo.h"

// Only this file carries the two values: a new date recompiles nothing else.
#ifndef QV_VERSION
#define QV_VERSION "unknown"
#endif
#ifndef QV_BUILD_DATE
#define QV_BUILD_DATE "unknown"
#endif

QString BuildInfo::version()
{
    return QStringLiteral(QV_VERSION);
}

QString BuildInfo::date()
{
    return QStringLiteral(QV_BUILD_DATE);
}
