#pragma once

// Upper bounds on the lists a walk returns. A hostile file can claim counts in
// the billions over megabytes of non-zero bytes; these stop such a list after
// far more entries than any real image holds, so memory and time stay bounded.
// Every walk that stops at a limit says so (its `truncated` flag), and the
// pages show that in a last row.

// Exported functions: ordinals are 16 bits, so a real address table has at
// most 65,536 reachable entries; the limit leaves a wide margin above that.
constexpr int kMaxExportedFunctions = 1 << 20;
// Import descriptors: real images import from tens, at most a few thousand,
// DLLs.
constexpr int kMaxImportDescriptors = 1 << 16;
// Thunks of one DLL: real import tables hold up to tens of thousands.
constexpr int kMaxThunksPerDll = 1 << 20;
// Relocation blocks: one block per 4 KiB page, so even a 4 GiB image has about
// a million.
constexpr int kMaxRelocBlocks = 1 << 21;
// Bound import descriptors: one per bound DLL.
constexpr int kMaxBoundImportDescriptors = 1 << 16;
