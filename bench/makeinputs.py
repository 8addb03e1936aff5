#!/usr/bin/env python3
"""Writes the benchmark inputs: PE32+ images that pefile and objdump read.

    makeinputs.py OUTPUT_DIR [--large-mib N] [--limits WALKLIMITS_H]

large.dll      a big image: relocated code, exports, imports and one large
               initialized data section (N MiB in all, 384 by default)
exports.dll    65,535 functions, every one exported by name
imports.dll    10,000 imported functions from 16 DLLs, the first DLL with 4,000
tiny.exe       a small program: a code section importing ExitProcess, what
               each tool costs on a file that holds next to nothing
relocblocks-4096-sections-4000.dll
               relocblocks-4096.dll with 4,000 more sections after its own:
               what the section table adds to a list of many small ones

and the scaling series, one file per N (1,024, 4,096, 16,384, 65,536, up to
the limit the page shows, read from walklimits.h):

exports-N.dll     N functions exported by name
thunks-N.dll      N functions imported from one DLL
dlls-N.dll        one function imported from each of N DLLs
relocblocks-N.dll N relocation blocks of one entry each
relocentries-N.dll one relocation block of N entries
sections-N.dll    N sections

OUTPUT_DIR/inputs.json lists them (file, what it holds, series and N).
Only the standard library is used; the output is the same on every run.
"""

import argparse
import json
import os
import random
import re
import struct
import sys

FILE_ALIGNMENT = 0x200
SECTION_ALIGNMENT = 0x1000
HEADERS_SIZE = 0x400  # at least: leaves free section-header slots for edits
IMAGE_BASE = 0x180000000
LFANEW = 0x80

CODE = 0x60000020
RDATA = 0x40000040
DATA = 0xC0000040
RELOC = 0x42000040
BSS = 0xC0000080

DLL = 0x2022  # executable, large address aware, DLL
PROGRAM = 0x0022

SERIES_POINTS = [1 << 10, 1 << 12, 1 << 14, 1 << 16]


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


class Section:
    """A section whose raw bytes are either held (`data`) or streamed by a
    writer callback (`writer`, for the large one)."""

    def __init__(self, name, characteristics, data=b"", raw_size=None, writer=None, virtual_size=None):
        self.name = name
        self.characteristics = characteristics
        self.data = data
        self.raw_size = len(data) if raw_size is None else raw_size
        self.virtual_size = self.raw_size if virtual_size is None else virtual_size
        self.writer = writer
        self.rva = 0
        self.offset = 0


class Layout:
    """Hands out RVAs in order, so a section's content can refer to its own
    addresses before the file is written."""

    def __init__(self):
        self.sections = []
        self.next_rva = SECTION_ALIGNMENT
        self.directories = [(0, 0)] * 16

    def reserve(self):
        return self.next_rva

    def add(self, section):
        section.rva = self.next_rva
        self.next_rva = align(section.rva + max(section.virtual_size, 1), SECTION_ALIGNMENT)
        self.sections.append(section)
        return section

    def headers_size(self):
        # Two header slots beyond the table: one stays free for an added section.
        return max(HEADERS_SIZE, align(LFANEW + 24 + 240 + 40 * (len(self.sections) + 2), FILE_ALIGNMENT))

    def write(self, path, entry_point=0, characteristics=DLL, subsystem=3):
        headers_size = self.headers_size()
        offset = headers_size
        for section in self.sections:
            section.offset = offset
            offset += align(section.raw_size, FILE_ALIGNMENT)
        headers = bytearray(headers_size)
        struct.pack_into("<2s58xI", headers, 0, b"MZ", LFANEW)
        code = [s for s in self.sections if s.characteristics & 0x20]
        data = [s for s in self.sections if not s.characteristics & 0x20]
        file_header = struct.pack("<4sHHIIIHH", b"PE\0\0", 0x8664, len(self.sections), 0x65000000, 0, 0, 240,
                                  characteristics)
        optional = struct.pack(
            "<HBBIIIIIQIIHHHHHHIIIIHHQQQQII",
            0x20B, 2, 40,
            sum(align(s.raw_size, FILE_ALIGNMENT) for s in code),
            sum(align(s.raw_size, FILE_ALIGNMENT) for s in data),
            0, entry_point, code[0].rva if code else 0,
            IMAGE_BASE, SECTION_ALIGNMENT, FILE_ALIGNMENT,
            6, 0, 0, 0, 6, 0, 0,
            self.next_rva, headers_size, 0, subsystem, 0x160,
            0x200000, 0x1000, 0x100000, 0x1000, 0, 16)
        optional += b"".join(struct.pack("<II", rva, size) for rva, size in self.directories)
        table = b"".join(
            struct.pack("<8sIIIIIIHHI", s.name, s.virtual_size, s.rva, align(s.raw_size, FILE_ALIGNMENT),
                        s.offset if s.raw_size else 0, 0, 0, 0, 0, s.characteristics)
            for s in self.sections)
        header_bytes = file_header + optional + table
        headers[LFANEW:LFANEW + len(header_bytes)] = header_bytes
        assert LFANEW + len(header_bytes) + 40 <= headers_size
        with open(path, "wb") as out:
            out.write(headers)
            for section in self.sections:
                if section.writer:
                    section.writer(out, section.raw_size)
                else:
                    out.write(section.data)
                out.write(bytes(align(section.raw_size, FILE_ALIGNMENT) - section.raw_size))


def code_bytes(size, seed):
    rng = random.Random(seed)
    return bytearray(rng.randbytes(size))


def export_table(base_rva, dll_name, function_rvas, names):
    """The export directory, its three tables and the strings, sorted by name
    as linkers write them. names[i] is the name of function i."""
    count = len(function_rvas)
    order = sorted(range(count), key=lambda i: names[i])
    directory_size = 40
    functions_rva = base_rva + directory_size
    names_rva = functions_rva + 4 * count
    ordinals_rva = names_rva + 4 * count
    strings_rva = align(ordinals_rva + 2 * count, 4)
    strings = bytearray()
    dll_name_rva = strings_rva
    strings += dll_name + b"\0"
    name_rvas = []
    for i in order:
        name_rvas.append(strings_rva + len(strings))
        strings += names[i] + b"\0"
    out = bytearray()
    out += struct.pack("<IIHHIIIIIII", 0, 0x65000000, 0, 0, dll_name_rva, 1, count, count, functions_rva, names_rva,
                       ordinals_rva)
    out += struct.pack("<%dI" % count, *function_rvas)
    out += struct.pack("<%dI" % count, *name_rvas)
    out += struct.pack("<%dH" % count, *order)
    out += bytes(strings_rva - (base_rva + len(out)))
    out += strings
    return out


def import_table(base_rva, dlls):
    """Descriptors, name tables, address tables and hint/name entries for
    `dlls`, a list of (dll name, [function names]). Returns the bytes, the
    descriptor table's size and the address tables' RVA and size."""
    descriptors_size = 20 * (len(dlls) + 1)
    thunk_bytes = 8 * sum(len(functions) + 1 for _, functions in dlls)
    ilt_rva = base_rva + descriptors_size
    iat_rva = ilt_rva + thunk_bytes
    strings_rva = iat_rva + thunk_bytes
    strings = bytearray()

    def add_string(value):
        rva = strings_rva + len(strings)
        strings.extend(value)
        if len(strings) % 2:
            strings.append(0)
        return rva

    descriptors = bytearray()
    ilt = bytearray()
    for dll, functions in dlls:
        name_rva = add_string(dll + b"\0")
        entries = [add_string(struct.pack("<H", hint) + name + b"\0") for hint, name in enumerate(functions)]
        descriptors += struct.pack("<IIIII", ilt_rva + len(ilt), 0, 0, name_rva, iat_rva + len(ilt))
        ilt += struct.pack("<%dQ" % (len(entries) + 1), *entries, 0)
    descriptors += bytes(20)
    return descriptors + ilt + ilt + strings, descriptors_size, iat_rva, thunk_bytes


def reloc_table(code_rva, code, entries_per_page):
    """One block per 4 KiB page of code, each relocating `entries_per_page`
    8-byte pointers; the pointers are written into `code` so they point into
    the image."""
    out = bytearray()
    pages = len(code) // 0x1000
    step = 0x1000 // entries_per_page
    for page in range(pages):
        entries = []
        for k in range(entries_per_page):
            offset = k * step
            struct.pack_into("<Q", code, page * 0x1000 + offset, IMAGE_BASE + code_rva + offset)
            entries.append(0xA000 | offset)
        if len(entries) % 2:
            entries.append(0)
        out += struct.pack("<II", code_rva + page * 0x1000, 8 + 2 * len(entries))
        out += struct.pack("<%dH" % len(entries), *entries)
    return out


def function_names(prefix, count):
    return [b"%s_%05d" % (prefix, i) for i in range(count)]


def write_large(path, total_mib):
    layout = Layout()
    code_size = 16 << 20
    code_rva = layout.reserve()
    code = code_bytes(code_size, 1)
    relocs = reloc_table(code_rva, code, 32)
    layout.add(Section(b".text", CODE, bytes(code)))

    rdata_rva = layout.reserve()
    exports = export_table(rdata_rva, b"large.dll", [code_rva + 16 * i for i in range(2000)],
                           function_names(b"large_function", 2000))
    imports_rva = rdata_rva + align(len(exports), 8)
    dlls = [(b"dependency%02d.dll" % d, function_names(b"dep%02d_function" % d, 64)) for d in range(8)]
    imports, descriptors_size, iat_rva, iat_size = import_table(imports_rva, dlls)
    rdata = exports + bytes(imports_rva - rdata_rva - len(exports)) + imports
    layout.add(Section(b".rdata", RDATA, bytes(rdata)))
    layout.directories[0] = (rdata_rva, len(exports))
    layout.directories[1] = (imports_rva, descriptors_size)
    layout.directories[12] = (iat_rva, iat_size)

    filled = HEADERS_SIZE + align(len(code), FILE_ALIGNMENT) + align(len(rdata), FILE_ALIGNMENT) \
        + align(len(relocs), FILE_ALIGNMENT)
    data_size = max((total_mib << 20) - filled, 1 << 20)
    chunk = random.Random(2).randbytes(1 << 20)

    def write_data(out, size):
        while size > 0:
            out.write(chunk[:min(size, len(chunk))])
            size -= len(chunk)

    layout.add(Section(b".data", DATA, raw_size=data_size, writer=write_data))
    reloc = layout.add(Section(b".reloc", RELOC, bytes(relocs)))
    layout.directories[5] = (reloc.rva, len(relocs))
    layout.write(path, entry_point=code_rva)


def write_exports(path, count=65535):
    layout = Layout()
    code_rva = layout.reserve()
    layout.add(Section(b".text", CODE, bytes(code_bytes(count * 16, 3))))
    rdata_rva = layout.reserve()
    exports = export_table(rdata_rva, b"exports.dll", [code_rva + 16 * i for i in range(count)],
                           function_names(b"exported_function", count))
    layout.add(Section(b".rdata", RDATA, bytes(exports)))
    layout.directories[0] = (rdata_rva, len(exports))
    layout.write(path, entry_point=code_rva)


def write_import_image(path, dlls):
    layout = Layout()
    code_rva = layout.reserve()
    layout.add(Section(b".text", CODE, bytes(code_bytes(0x1000, 4))))
    rdata_rva = layout.reserve()
    imports, descriptors_size, iat_rva, iat_size = import_table(rdata_rva, dlls)
    layout.add(Section(b".idata", DATA, bytes(imports)))
    layout.directories[1] = (rdata_rva, descriptors_size)
    layout.directories[12] = (iat_rva, iat_size)
    layout.write(path, entry_point=code_rva)


def write_imports(path):
    # 4,000 functions from the first DLL and 400 from each of the other 15.
    dlls = [(b"largest.dll", function_names(b"largest_function", 4000))]
    dlls += [(b"library%02d.dll" % d, function_names(b"library%02d_function" % d, 400)) for d in range(1, 16)]
    assert sum(len(functions) for _, functions in dlls) == 10000
    write_import_image(path, dlls)


def write_thunks(path, count):
    write_import_image(path, [(b"provider.dll", function_names(b"provided_function", count))])


def write_dlls(path, count):
    write_import_image(path, [(b"library%05d.dll" % d, [b"function"]) for d in range(count)])


def write_reloc_image(path, blocks, extra_sections=0):
    """`blocks`: a list of (page RVA offset from the first page, [entries]);
    `extra_sections` small data sections follow .reloc."""
    layout = Layout()
    code_rva = layout.reserve()
    code = code_bytes(0x1000, 6)
    layout.add(Section(b".text", CODE, bytes(code)))
    pages = max(page for page, _ in blocks) // 0x1000 + 1
    # The pages the blocks relocate: address space without file bytes.
    data_rva = layout.reserve()
    layout.add(Section(b".bss", BSS, raw_size=0, virtual_size=pages * 0x1000))
    out = bytearray()
    for page, entries in blocks:
        if len(entries) % 2:
            entries = entries + [0]
        out += struct.pack("<II", data_rva + page, 8 + 2 * len(entries))
        out += struct.pack("<%dH" % len(entries), *entries)
    reloc = layout.add(Section(b".reloc", RELOC, bytes(out)))
    layout.directories[5] = (reloc.rva, len(out))
    for i in range(extra_sections):
        layout.add(Section(b".x%05d" % i, RDATA, bytes([i & 0xFF]) * 0x200))
    layout.write(path, entry_point=code_rva)


def write_reloc_blocks(path, count, extra_sections=0):
    write_reloc_image(path, [(page * 0x1000, [0xA000 | 8 * (page % 512)]) for page in range(count)],
                      extra_sections)


def write_reloc_entries(path, count):
    write_reloc_image(path, [(0, [0xA000 | (8 * k) % 0x1000 for k in range(count)])])


def write_sections(path, count):
    layout = Layout()
    code_rva = layout.reserve()
    layout.add(Section(b".text", CODE, bytes(code_bytes(0x200, 7))))
    for i in range(1, count):
        layout.add(Section(b".s%05d" % i, RDATA, bytes([i & 0xFF]) * 0x200))
    layout.write(path, entry_point=code_rva)


def write_tiny(path):
    layout = Layout()
    code_rva = layout.reserve()
    layout.add(Section(b".text", CODE, bytes(code_bytes(0x200, 5))))
    idata_rva = layout.reserve()
    imports, descriptors_size, iat_rva, iat_size = import_table(idata_rva, [(b"KERNEL32.dll", [b"ExitProcess"])])
    layout.add(Section(b".idata", DATA, bytes(imports)))
    layout.directories[1] = (idata_rva, descriptors_size)
    layout.directories[12] = (iat_rva, iat_size)
    layout.write(path, entry_point=code_rva, characteristics=PROGRAM)


def read_limits(path):
    limits = {}
    with open(path) as handle:
        for match in re.finditer(r"constexpr int (\w+) = 1 << (\d+);", handle.read()):
            limits[match.group(1)] = 1 << int(match.group(2))
    return limits


# (key, file name pattern, what N counts, writer, limit constant of the page)
SERIES = [
    ("exports", "exports-%d.dll", "exported functions", write_exports, "kMaxExportedFunctions"),
    ("thunks", "thunks-%d.dll", "functions imported from one DLL", write_thunks, "kMaxThunksPerDll"),
    ("dlls", "dlls-%d.dll", "DLLs imported from, one function each", write_dlls, "kMaxImportDescriptors"),
    ("relocblocks", "relocblocks-%d.dll", "relocation blocks of one entry", write_reloc_blocks, "kMaxRelocBlocks"),
    ("relocentries", "relocentries-%d.dll", "entries of one relocation block", write_reloc_entries, None),
    ("sections", "sections-%d.dll", "sections", write_sections, "kMaxSectionsShown"),
]

FILES = [
    ("tiny", "tiny.exe", "a small program: 512 bytes of code importing ExitProcess", write_tiny),
    ("exports", "exports.dll", "65,535 functions, all exported by name", write_exports),
    ("imports", "imports.dll", "10,000 imported functions from 16 DLLs, the largest with 4,000", write_imports),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("output")
    parser.add_argument("--large-mib", type=int, default=384)
    parser.add_argument("--limits", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peimage",
                                                         "walklimits.h"))
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    limits = read_limits(args.limits)
    manifest = {"files": [], "series": []}
    for key, name, description, writer in FILES:
        writer(os.path.join(args.output, name))
        manifest["files"].append({"key": key, "file": name, "description": description})
    write_large(os.path.join(args.output, "large.dll"), args.large_mib)
    manifest["files"].append({
        "key": "large", "file": "large.dll",
        "description": "%d MiB: 16 MiB of relocated code (131,072 relocations in 4,096 blocks), 2,000 exports, "
                       "512 imports from 8 DLLs, the rest initialized data" % args.large_mib})
    # The same blocks as relocblocks-4096.dll (the series writes that one),
    # their sections followed by 4,000 more.
    write_reloc_blocks(os.path.join(args.output, "relocblocks-4096-sections-4000.dll"), 4096, 4000)
    manifest["files"].append({
        "key": "relocblocks-sections", "file": "relocblocks-4096-sections-4000.dll",
        "description": "relocblocks-4096.dll with 4,000 more sections after its own"})
    for key, pattern, counts, writer, limit in SERIES:
        cap = limits[limit] if limit else SERIES_POINTS[-1]
        points = [n for n in SERIES_POINTS if n <= cap]
        if cap < SERIES_POINTS[-1] and cap not in points:
            points.append(cap)
        for n in points:
            writer(os.path.join(args.output, pattern % n), n)
        manifest["series"].append({"key": key, "counts": counts, "limit": limit, "cap": cap,
                                   "points": [{"n": n, "file": pattern % n} for n in points]})
    with open(os.path.join(args.output, "inputs.json"), "w") as out:
        json.dump(manifest, out, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
