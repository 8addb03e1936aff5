#!/usr/bin/env python3
"""Writes the benchmark inputs: PE32+ DLLs that pefile and objdump read.

    makeinputs.py OUTPUT_DIR [--large-mib N]

large.dll      a big image: relocated code, exports, imports and one large
               initialized data section (N MiB in all, 384 by default)
exports.dll    65,535 functions, every one exported by name
imports.dll    10,000 imported functions from 16 DLLs, the first DLL with 4,000
tiny.dll       one small code section and no directories: what each tool
               costs on a file that holds nothing, its start-up

Only the standard library is used; the output is the same on every run.
"""

import argparse
import os
import random
import struct
import sys

FILE_ALIGNMENT = 0x200
SECTION_ALIGNMENT = 0x1000
HEADERS_SIZE = 0x400  # leaves free section-header slots for edits
IMAGE_BASE = 0x180000000
LFANEW = 0x80

CODE = 0x60000020
RDATA = 0x40000040
DATA = 0xC0000040
RELOC = 0x42000040


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


class Section:
    """A section whose raw bytes are either held (`data`) or streamed by a
    writer callback (`writer`, for the large one)."""

    def __init__(self, name, characteristics, data=b"", raw_size=None, writer=None):
        self.name = name
        self.characteristics = characteristics
        self.data = data
        self.raw_size = len(data) if raw_size is None else raw_size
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
        self.next_rva = align(section.rva + max(section.raw_size, 1), SECTION_ALIGNMENT)
        self.sections.append(section)
        return section

    def write(self, path, entry_point=0):
        offset = HEADERS_SIZE
        for section in self.sections:
            section.offset = offset
            offset += align(section.raw_size, FILE_ALIGNMENT)
        headers = bytearray(HEADERS_SIZE)
        struct.pack_into("<2s58xI", headers, 0, b"MZ", LFANEW)
        code = [s for s in self.sections if s.characteristics & 0x20]
        data = [s for s in self.sections if not s.characteristics & 0x20]
        file_header = struct.pack("<4sHHIIIHH", b"PE\0\0", 0x8664, len(self.sections), 0x65000000, 0, 0, 240, 0x2022)
        optional = struct.pack(
            "<HBBIIIIIQIIHHHHHHIIIIHHQQQQII",
            0x20B, 2, 40,
            sum(align(s.raw_size, FILE_ALIGNMENT) for s in code),
            sum(align(s.raw_size, FILE_ALIGNMENT) for s in data),
            0, entry_point, code[0].rva if code else 0,
            IMAGE_BASE, SECTION_ALIGNMENT, FILE_ALIGNMENT,
            6, 0, 0, 0, 6, 0, 0,
            self.next_rva, HEADERS_SIZE, 0, 3, 0x160,
            0x200000, 0x1000, 0x100000, 0x1000, 0, 16)
        optional += b"".join(struct.pack("<II", rva, size) for rva, size in self.directories)
        table = b"".join(
            struct.pack("<8sIIIIIIHHI", s.name, s.raw_size, s.rva, align(s.raw_size, FILE_ALIGNMENT), s.offset,
                        0, 0, 0, 0, s.characteristics)
            for s in self.sections)
        header_bytes = file_header + optional + table
        headers[LFANEW:LFANEW + len(header_bytes)] = header_bytes
        assert LFANEW + len(header_bytes) + 40 <= HEADERS_SIZE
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


def write_exports(path):
    count = 65535
    layout = Layout()
    code_rva = layout.reserve()
    layout.add(Section(b".text", CODE, bytes(code_bytes(count * 16, 3))))
    rdata_rva = layout.reserve()
    exports = export_table(rdata_rva, b"exports.dll", [code_rva + 16 * i for i in range(count)],
                           function_names(b"exported_function", count))
    layout.add(Section(b".rdata", RDATA, bytes(exports)))
    layout.directories[0] = (rdata_rva, len(exports))
    layout.write(path, entry_point=code_rva)


def write_imports(path):
    layout = Layout()
    code_rva = layout.reserve()
    layout.add(Section(b".text", CODE, bytes(code_bytes(0x1000, 4))))
    # 4,000 functions from the first DLL and 400 from each of the other 15.
    dlls = [(b"largest.dll", function_names(b"largest_function", 4000))]
    dlls += [(b"library%02d.dll" % d, function_names(b"library%02d_function" % d, 400)) for d in range(1, 16)]
    assert sum(len(functions) for _, functions in dlls) == 10000
    rdata_rva = layout.reserve()
    imports, descriptors_size, iat_rva, iat_size = import_table(rdata_rva, dlls)
    layout.add(Section(b".idata", DATA, bytes(imports)))
    layout.directories[1] = (rdata_rva, descriptors_size)
    layout.directories[12] = (iat_rva, iat_size)
    layout.write(path, entry_point=code_rva)


def write_tiny(path):
    layout = Layout()
    code_rva = layout.reserve()
    layout.add(Section(b".text", CODE, bytes(code_bytes(0x200, 5))))
    layout.write(path, entry_point=code_rva)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("output")
    parser.add_argument("--large-mib", type=int, default=384)
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    write_large(os.path.join(args.output, "large.dll"), args.large_mib)
    write_exports(os.path.join(args.output, "exports.dll"))
    write_imports(os.path.join(args.output, "imports.dll"))
    write_tiny(os.path.join(args.output, "tiny.dll"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
