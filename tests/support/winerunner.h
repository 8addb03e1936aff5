#pragma once

#include <QString>

struct WineResult {
    bool started = false; // wine itself could be launched
    int exitCode = -1;    // the program's exit code; -1 after a crash or a timeout
    QString output;       // stdout and stderr interleaved, line ends as "\n"
};

// True when the wine launcher is on PATH.
bool wineAvailable();

// Runs a PE32+ program under wine in its own working folder and waits for it.
// All runs of one test process share a private prefix in a temporary folder,
// created (and its first-start noise swallowed) on the first call; no Mono or
// Gecko installer can block a run and wine's debug output is off.
WineResult runUnderWine(const QString& exePath, int timeoutMs = 60000);
