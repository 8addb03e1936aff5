#pragma once

// What qvpe's exit status tells a script.
enum ExitCode {
    ExitDone = 0,
    ExitRefused = 1,    // the edit was refused; nothing was written
    ExitUsage = 2,      // the command line was wrong
    ExitUnreadable = 3, // a file is not a PE file or could not be read
    ExitWriteFailed = 4 // the edited image could not be written
};
