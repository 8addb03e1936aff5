#!/usr/bin/env python3
"""Writes PE files built to exhaust a reader: counts in the billions over
megabytes of non-zero bytes, tables that never end, names as long as a string
read allows, and the largest section table the headers can hold.

    craft_hostile.py <folder> [case ...]

Only the standard library; each file is at most 64 MiB. In every file but the
section-table cases one section maps the whole file at RVA == file offset, so
an RVA below is also where its bytes lie.
"""

import struct
import sys
from pathlib import Path

MIB = 1 << 20
SIZE = 64 * MIB
SECTION_ALIGNMENT = 0x1000
FILE_ALIGNMENT = 0x200
HEADERS = 0x1000
# Reads of a string stop after this many bytes; a run of non-NUL bytes this
# long behind every name makes each name as long as the reader permits.
LONG_NAME = 0x10000


def round_up(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def write_headers(buf, is64, sections, directories, number_of_sections=None, headers_size=HEADERS):
    """DOS header, NT headers and section table. sections: (name, rva, raw
    offset, raw size); directories: {index: (rva, size)}."""
    struct.pack_into("<2s", buf, 0, b"MZ")
    struct.pack_into("<I", buf, 0x3C, 0x40)
    nt = 0x40
    buf[nt:nt + 4] = b"PE\0\0"
    optional_size = 240 if is64 else 224
    count = len(sections) if number_of_sections is None else number_of_sections
    struct.pack_into("<HHIIIHH", buf, nt + 4, 0x8664 if is64 else 0x14C, count, 0, 0, 0,
                     optional_size, 0x2102 if not is64 else 0x2022)
    image_size = max([round_up(rva + size, SECTION_ALIGNMENT) for _, rva, _, size in sections] + [headers_size])
    optional = nt + 24
    if is64:
        struct.pack_into("<HBBIIIIIQIIHHHHHHIIIIHHQQQQII", buf, optional,
                         0x20B, 2, 30, 0, 0, 0, 0x1000, 0x1000, 0x140000000,
                         SECTION_ALIGNMENT, FILE_ALIGNMENT, 4, 0, 0, 0, 5, 2, 0,
                         image_size, headers_size, 0, 3, 0x8160,
                         0x200000, 0x1000, 0x100000, 0x1000, 0, 16)
        directory_table = optional + 112
    else:
        struct.pack_into("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII", buf, optional,
                         0x10B, 2, 30, 0, 0, 0, 0x1000, 0x1000, 0x1000, 0x400000,
                         SECTION_ALIGNMENT, FILE_ALIGNMENT, 4, 0, 0, 0, 4, 0, 0,
                         image_size, headers_size, 0, 3, 0x8140,
                         0x200000, 0x1000, 0x100000, 0x1000, 0, 16)
        directory_table = optional + 96
    for index, (rva, size) in directories.items():
        struct.pack_into("<II", buf, directory_table + 8 * index, rva, size)
    table = optional + optional_size
    for i, (name, rva, raw, size) in enumerate(sections):
        struct.pack_into("<8sIIIIIIHHI", buf, table + 40 * i, name, size, rva, size, raw, 0, 0, 0, 0, 0xC0000040)
    return table


def whole_file(is64=False, fill=0x00, directories=None):
    """A 64 MiB image whose one section maps the file at RVA == offset."""
    buf = bytearray([fill]) * SIZE
    buf[:HEADERS] = bytes(HEADERS)
    write_headers(buf, is64, [(b".data", HEADERS, HEADERS, SIZE - HEADERS)], directories or {})
    return buf


def repeat_to_end(buf, start, period):
    """Fills buf from `start` with copies of `period`, as many as fit whole."""
    count = (len(buf) - start) // len(period)
    buf[start:start + count * len(period)] = period * count
    return count


def long_run(buf, offset, length=2 * LONG_NAME):
    buf[offset:offset + length] = b"A" * length
    return offset


def relocation_blocks(buf, start, page):
    """A first block that claims 131,072 entries, then eight-byte blocks to the
    end of the file, all for `page`."""
    entries = 0x20000
    struct.pack_into("<II", buf, start, page, 8 + 2 * entries)
    buf[start + 8:start + 8 + 2 * entries] = b"\x10\x30" * entries
    repeat_to_end(buf, start + 8 + 2 * entries, struct.pack("<II", page, 8))


def exports_count():
    """NumberOfFunctions and NumberOfNames 0xFFFFFFFF over 63 MiB of 0x01 bytes:
    every address entry is non-zero, every name RVA leads to a long name."""
    buf = whole_file(fill=0x01, directories={0: (0x1000, 40)})
    struct.pack_into("<IIHHIIIIIII", buf, 0x1000, 0, 0, 0, 0, 0x2000, 1, 0xFFFFFFFF, 0xFFFFFFFF,
                     0x3000, 0x3000, 0x3000)
    return buf


def exports_long_names():
    """65,536 named functions, each name a different suffix of one long run."""
    functions, names, ordinals, strings = 0x2000, 0x100000, 0x200000, 0x300000
    buf = whole_file(fill=0x01, directories={0: (0x1000, 40)})
    struct.pack_into("<IIHHIIIIIII", buf, 0x1000, 0, 0, 0, 0, 0x1100, 1, 0x10000, 0x10000,
                     functions, names, ordinals)
    buf[0x1100] = 0
    long_run(buf, strings)
    struct.pack_into("<65536I", buf, names, *range(strings, strings + 0x10000))
    struct.pack_into("<65536H", buf, ordinals, *range(0x10000))
    return buf


def imports_endless():
    """Import descriptors to the end of the file, each naming a long DLL name."""
    strings, thunks, first = 0x1000, 0x40000, 0x41000
    buf = whole_file(directories={1: (first, 20)})
    long_run(buf, strings)
    struct.pack_into("<II", buf, thunks, 0x80000001, 0)
    descriptor = struct.Struct("<IIIII")
    repeat_to_end(buf, first, b"".join(descriptor.pack(thunks, 0, 0, strings + i, thunks) for i in range(0x10000)))
    return buf


def thunks_huge(is64):
    """One DLL whose name table and IAT run to the end of the file, each entry a
    by-name import with a long name."""
    strings, descriptors, table = 0x1000, 0x40000, 0x41000
    buf = whole_file(is64=is64, directories={1: (descriptors, 40)})
    long_run(buf, strings)
    struct.pack_into("<IIIII", buf, descriptors, table, 0, 0, strings, table)
    entries = range(strings, strings + 0x10000)
    repeat_to_end(buf, table, struct.pack(f"<65536{'Q' if is64 else 'I'}", *entries))
    return buf


def relocs_tiny():
    """Relocation blocks to the end of the file."""
    first = 0x1000
    buf = whole_file(directories={5: (first, 8)})
    relocation_blocks(buf, first, 0x1000)
    return buf


def reloc_block_huge():
    """One relocation block that claims 4 GiB of entries: the rest of the file."""
    first = 0x1000
    buf = whole_file(directories={5: (first, 8)})
    struct.pack_into("<II", buf, first, 0x1000, 0xFFFFFFF8)
    repeat_to_end(buf, first + 8, b"\x10\x30")
    return buf


def bound_endless():
    """Bound import descriptors to the end of the file, each naming a long
    module name (OffsetModuleName is 16 bits: names lie in the first 64 KiB)."""
    first = 0x1000
    buf = whole_file(directories={11: (first, 8)})
    descriptors = first + 2 * LONG_NAME
    long_run(buf, first + 8, 2 * LONG_NAME - 8)
    struct.pack_into("<IHH", buf, first, 1, 8, 0)
    descriptor = struct.Struct("<IHH")
    repeat_to_end(buf, descriptors, b"".join(descriptor.pack(1, name, 0) for name in range(8, LONG_NAME)))
    # The first descriptor leads to the others through its forwarder count.
    struct.pack_into("<IHH", buf, first, 1, 8, (descriptors - first) // 8 - 1)
    return buf


def many_sections(directories, fill_data):
    """65,535 section headers; the first maps everything after the headers at
    RVA == offset, the others map small ranges far above every RVA used, so a
    lookup that misses walks the whole table."""
    count = 0xFFFF
    headers = round_up(0x40 + 24 + 224 + 40 * count, FILE_ALIGNMENT)
    buf = bytearray(SIZE)
    sections = [(b".data", headers, headers, SIZE - headers)]
    sections += [(b".x", 0x80000000 + 0x1000 * i, headers, 0x200) for i in range(1, count)]
    write_headers(buf, False, sections, directories(headers), headers_size=headers)
    fill_data(buf, headers)
    return buf


def sections_relocs():
    """The largest section table with relocation blocks whose pages lie in no
    section."""
    def fill(buf, start):
        relocation_blocks(buf, start, 0x7FFF0000)
    return many_sections(lambda start: {5: (start, 8)}, fill)


def sections_imports():
    """The largest section table with a huge thunk array of by-name entries
    that lie in no section, and descriptors whose names lie in none either."""
    def fill(buf, start):
        table = start + 0x200000
        for i in range(0x10000):
            struct.pack_into("<IIIII", buf, start + 20 * i, table, 0, 0, 0x7FFF0000 + i, table)
        repeat_to_end(buf, table, struct.pack("<I", 0x7FFF0000))
    return many_sections(lambda start: {1: (start, 20)}, fill)


def sections_exports():
    """The largest section table with 65,536 named exports whose names lie in
    no section."""
    def fill(buf, start):
        functions, names, ordinals = start + 0x100, start + 0x100000, start + 0x200000
        struct.pack_into("<IIHHIIIIIII", buf, start, 0, 0, 0, 0, 0x7FFF0000, 1, 0x10000, 0x10000,
                         functions, names, ordinals)
        struct.pack_into("<65536I", buf, functions, *([0x1000] * 0x10000))
        struct.pack_into("<65536I", buf, names, *range(0x7FFF0000, 0x7FFF0000 + 0x10000))
        struct.pack_into("<65536H", buf, ordinals, *range(0x10000))
    return many_sections(lambda start: {0: (start, 40)}, fill)


def everything():
    """Every list at once, each past its limit, next to the largest section
    table: the worst a single file can ask of the pages together."""
    def fill(buf, start):
        exports, functions, names, ordinals = start + 0x1000, start + 0x10000, start + 0x110000, start + 0x150000
        strings = long_run(buf, start + 0x170000, 3 * LONG_NAME)
        struct.pack_into("<IIHHIIIIIII", buf, exports, 0, 0, 0, 0, strings, 1, 0xFFFFFFFF, 0x10000,
                         functions, names, ordinals)
        buf[functions:names] = b"\x01" * (names - functions)
        struct.pack_into("<65536I", buf, names, *range(strings, strings + 0x10000))
        struct.pack_into("<65536H", buf, ordinals, *range(0x10000))

        imports, thunks = start + 0x200000, start + 0x400000
        descriptor = struct.Struct("<IIIII")
        for i in range(100000):
            descriptor.pack_into(buf, imports + 20 * i, thunks, 0, 0, strings + (i & 0xFFFF), thunks)
        struct.pack_into("<262144I", buf, thunks, *[strings + (i & 0xFFFF) for i in range(0x40000)])

        bound = start + 0x500000
        long_run(buf, bound + 8, LONG_NAME - 8)
        struct.pack_into("<IHH", buf, bound, 1, 8, LONG_NAME // 8 - 1)
        bound_descriptor = struct.Struct("<IHH")
        for i in range(100000):
            bound_descriptor.pack_into(buf, bound + LONG_NAME + 8 * i, 1, 8 + (i % (LONG_NAME - 16)), 0)

        relocs = start + 0x700000
        relocation_blocks(buf, relocs, 0x7FFF0000)
    return many_sections(lambda start: {0: (start + 0x1000, 40), 1: (start + 0x200000, 20),
                                        5: (start + 0x700000, 8), 11: (start + 0x500000, 8)}, fill)


CASES = {
    "exports_count": exports_count,
    "exports_long_names": exports_long_names,
    "imports_endless": imports_endless,
    "thunks_huge32": lambda: thunks_huge(False),
    "thunks_huge64": lambda: thunks_huge(True),
    "relocs_tiny": relocs_tiny,
    "reloc_block_huge": reloc_block_huge,
    "bound_endless": bound_endless,
    "sections_relocs": sections_relocs,
    "sections_imports": sections_imports,
    "sections_exports": sections_exports,
    "everything": everything,
}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name in sys.argv[2:] or CASES:
        (folder / f"{name}.exe").write_bytes(CASES[name]())
        print(name)


if __name__ == "__main__":
    main()
