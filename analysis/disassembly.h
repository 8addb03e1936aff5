#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

class PeImage;

// One decoded instruction, at its three addresses.
struct Instruction {
    quint32 rva = 0;
    quint64 va = 0;
    quint32 offset = 0; // in the file
    QByteArray bytes;
    QString mnemonic; // ".byte" for bytes that decode to no instruction
    QString operands; // Intel syntax on x86; the bytes themselves for ".byte"
    // A direct call or jump (immediate target), or a call or jump through an
    // import address table slot, whose target is then the slot.
    bool hasTarget = false;
    quint64 targetVa = 0;
    // The export at a direct target ("Name" or "#ordinal"), the import of a
    // slot ("DLL!Function" or "DLL!#ordinal"); empty when neither.
    QString targetName;
    bool valid = false;
};

struct Disassembly {
    QVector<Instruction> instructions;
    enum class Stop {
        Count,             // maxInstructions (or the limit) reached
        EndOfFileData,     // the raw data of the section (or the headers) ended
        NotInFile,         // the start address has no bytes in the file
        UnsupportedMachine // FileHeader.Machine is no x86, x64 or ARM64
    } stop = Stop::Count;
};

// Up to maxInstructions (at most kMaxDisassembledInstructions) instructions
// from `rva`, decoded for FileHeader.Machine (0x14C x86, 0x8664 x64, 0xAA64
// ARM64) from the file's bytes alone: those of the section raw data (or of
// the headers) that hold `rva`, never the zero-filled virtual tail beyond
// them. Bytes that decode to nothing become one ".byte" instruction of one
// byte (x86) or four (ARM64), and decoding goes on after them.
Disassembly disassemble(const PeImage& image, quint32 rva, int maxInstructions);
