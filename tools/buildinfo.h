#pragma once

#include <QString>

// What this build is: the version and date fixed when it was configured, so
// the report, the update box and the about texts name the same build.
class BuildInfo {
public:
    static QString version();
    // yyyy-MM-dd: SOURCE_DATE_EPOCH when set, else the last commit's date,
    // else the day the build was configured.
    static QString date();
};
