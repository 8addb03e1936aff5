"""Reads an edited PE file with pefile and checks that it still holds what the
original held, apart from the one edit, which it checks too.

Usage: editcheck.py MODE ORIGINAL EDITED [ARGS...]
  addsection NAME      one more section, the last one named NAME
  reloc                the relocation table lies in the last section
  import               the import descriptors lie in the last section
  export               the export directory lies in the last section
  merge                a single section
  addimport DLL F...   the imports gained DLL with F... (a name, or #ordinal in hex)
  rebase BASE          ImageBase is BASE and exactly the relocation targets
                       changed, each by the difference of the bases
Exit status 0 when every check holds; each failed check is printed.
"""

import struct
import sys

import pefile

HIGHLOW = 3
DIR64 = 10


def imports(pe):
    return [(entry.dll.lower(),
             [(imp.name, imp.ordinal if imp.import_by_ordinal else None) for imp in entry.imports])
            for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]


def exports(pe):
    if not hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        return []
    return [(s.ordinal, s.name, s.address) for s in pe.DIRECTORY_ENTRY_EXPORT.symbols]


def relocations(pe):
    return [(e.rva, e.type) for block in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", []) for e in block.entries]


def directory_rva(pe, index):
    return pe.OPTIONAL_HEADER.DATA_DIRECTORY[index].VirtualAddress


def in_last_section(pe, rva):
    last = pe.sections[-1]
    return last.VirtualAddress <= rva < last.VirtualAddress + max(last.Misc_VirtualSize, last.SizeOfRawData)


def mapped_raw_size(pe, section):
    """How much of a section's raw data the loader maps: all of it when
    VirtualSize is 0, else no more than VirtualSize rounded up to a page (to
    SectionAlignment where that is finer); none without raw data."""
    if section.PointerToRawData == 0:
        return 0
    if section.Misc_VirtualSize == 0:
        return section.SizeOfRawData
    granule = min(pe.OPTIONAL_HEADER.SectionAlignment, 0x1000)
    memory = section.Misc_VirtualSize
    if granule:
        memory = -(-memory // granule) * granule
    return min(section.SizeOfRawData, memory)


def raw_offset(pe, rva):
    """The file offset the loader maps at the RVA, the first section in table
    order that maps file bytes there deciding: None when none does."""
    for section in pe.sections:
        if section.VirtualAddress <= rva < section.VirtualAddress + mapped_raw_size(pe, section):
            return rva - section.VirtualAddress + section.PointerToRawData
    return None


def expected_rebase(original, data, new_base):
    """The original bytes with every applicable relocation target moved by the
    difference of the bases and the new ImageBase, computed here on its own."""
    expected = bytearray(data)
    pe32_plus = original.OPTIONAL_HEADER.Magic == 0x20B
    old_base = original.OPTIONAL_HEADER.ImageBase
    delta64 = (new_base - old_base) % (1 << 64)
    delta32 = delta64 % (1 << 32)
    for rva, kind in relocations(original):
        offset = raw_offset(original, rva)
        if offset is None:
            continue
        if kind == HIGHLOW and offset + 4 <= len(expected):
            value = struct.unpack_from("<I", expected, offset)[0]
            struct.pack_into("<I", expected, offset, (value + delta32) % (1 << 32))
        elif kind == DIR64 and pe32_plus and offset + 8 <= len(expected):
            value = struct.unpack_from("<Q", expected, offset)[0]
            struct.pack_into("<Q", expected, offset, (value + delta64) % (1 << 64))
    base_field = original.OPTIONAL_HEADER.get_file_offset() + 24
    if pe32_plus:
        struct.pack_into("<Q", expected, base_field, new_base)
    else:
        struct.pack_into("<I", expected, base_field + 4, new_base % (1 << 32))
    return bytes(expected)


def main(argv):
    mode, original_path, edited_path = argv[1:4]
    args = argv[4:]
    failures = []

    def expect(condition, what):
        if not condition:
            failures.append(what)

    with open(original_path, "rb") as f:
        original_bytes = f.read()
    with open(edited_path, "rb") as f:
        edited_bytes = f.read()
    original = pefile.PE(data=original_bytes)
    edited = pefile.PE(data=edited_bytes)

    # Expected of the edits themselves: added sections are zero-filled, and the
    # merged section carries the flags of all sections, code and data alike.
    expected_warnings = ("Byte 0x00 makes up ",
                         "Suspicious flags set for section 0. Both IMAGE_SCN_MEM_WRITE and IMAGE_SCN_MEM_EXECUTE")
    old_warnings = set(original.get_warnings())
    new_warnings = [w for w in edited.get_warnings()
                    if w not in old_warnings and not (w.startswith(expected_warnings[0])
                                                      or (mode == "merge" and w.startswith(expected_warnings[1])))]
    expect(not new_warnings, f"new pefile warnings: {new_warnings}")

    imports_unchanged = True
    if mode == "addsection":
        expect(len(edited.sections) == len(original.sections) + 1, "no section was added")
        expect(edited.sections[-1].Name.rstrip(b"\0") == args[0].encode(), "last section has another name")
    elif mode == "reloc":
        expect(in_last_section(edited, directory_rva(edited, 5)), "relocation table is not in the last section")
    elif mode == "import":
        expect(in_last_section(edited, directory_rva(edited, 1)), "import descriptors are not in the last section")
    elif mode == "export":
        expect(in_last_section(edited, directory_rva(edited, 0)), "export directory is not in the last section")
    elif mode == "merge":
        expect(len(edited.sections) == 1, f"{len(edited.sections)} sections after the merge")
    elif mode == "addimport":
        imports_unchanged = False
        expect(edited.sections[-1].Name.rstrip(b"\0") == b"impdir", "last section is not impdir")
        expect(in_last_section(edited, directory_rva(edited, 1)), "import descriptors are not in impdir")
        added = [(None, int(f[1:], 16)) if f.startswith("#") else (f.encode(), None) for f in args[1:]]
        wanted = imports(original) + [(args[0].encode().lower(), added)]
        expect(imports(edited) == wanted, f"imports {imports(edited)} instead of {wanted}")
    elif mode == "rebase":
        new_base = int(args[0], 0)
        expect(edited.OPTIONAL_HEADER.ImageBase == new_base, f"ImageBase {edited.OPTIONAL_HEADER.ImageBase:#x}")
        expected = expected_rebase(original, original_bytes, new_base)
        differing = [i for i in range(min(len(expected), len(edited_bytes))) if expected[i] != edited_bytes[i]]
        expect(len(expected) == len(edited_bytes), "file length changed")
        expect(not differing, f"{len(differing)} bytes differ from the expected rebase, first at {differing[:4]}")
    else:
        failures.append(f"unknown mode {mode}")

    if imports_unchanged:
        expect(imports(edited) == imports(original), "imports differ")
    expect(exports(edited) == exports(original), "exports differ")
    expect(relocations(edited) == relocations(original), "relocations differ")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
