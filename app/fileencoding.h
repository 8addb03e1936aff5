#pragma once

// Makes UTF-8 the encoding in which Qt hands file names to the C library,
// whatever the process locale says: under LANG=C a Chinese file name would
// otherwise not reach fopen intact. Call once at start-up.
void useUtf8FileNames();
