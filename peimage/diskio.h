#pragma once

#include <QString>

// How the model meets the file system: file names as the bytes they are,
// and the reason a system call failed in words for the user.

// Makes the locale's encoding, through which Qt turns every file name into
// bytes and back (QFile::encodeName, the program's arguments, a folder's
// entries), UTF-8 whatever the process locale says, and lossless: a byte that
// is no part of valid UTF-8 becomes one of the lone surrogates U+DC80 to
// U+DCFF and back the same byte, so a name no UTF-8 decoder accepts still
// opens. Valid UTF-8 reads as UTF-8. Call once at start-up, before the
// arguments are read.
void useLosslessFileNames();

// Why a file operation failed, for the user: our own words (translated in the
// "PeImage" context) for the common reasons, the C library's otherwise.
QString systemReason(int errorNumber);
