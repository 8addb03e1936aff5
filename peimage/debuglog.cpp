#include "debuglog.h"

// QtWarningMsg: debug and info lines stay off until a rule enables them.
Q_LOGGING_CATEGORY(qvDebug, "quorvane", QtWarningMsg)
