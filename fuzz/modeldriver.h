#pragma once

// The image model and the analysis over it, alone, driven as the pages and the tools would drive it:
// every walk, and every structural edit with fixed arguments, each checked
// for what it promises. Shared by the page driver (fuzz target, sweep,
// regression test) and the model-only fuzz target. Needs qv_analysis (and
// through it qv_peimage) only.

#include "addresslookup.h"
#include "boundimportwalk.h"
#include "bytesearch.h"
#include "certificatewalk.h"
#include "checksum.h"
#include "clrwalk.h"
#include "debugwalk.h"
#include "delayimportwalk.h"
#include "disassembly.h"
#include "exceptionwalk.h"
#include "exportwalk.h"
#include "headerfields.h"
#include "importwalk.h"
#include "listreader.h"
#include "loadconfigwalk.h"
#include "peimage.h"
#include "relocwalk.h"
#include "resourcecontent.h"
#include "resourcewalk.h"
#include "richheader.h"
#include "sectionmap.h"
#include "stringscan.h"
#include "tlswalk.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Every walk the pages stand on, over a whole image: the thunks and
// relocation entries of the first two descriptors and blocks, as the pages
// show them for the first rows pressed. Far cheaper than the pages
// themselves, for the images the edits make.
inline void walkAll(const PeImage& image)
{
    ListReader reader(image);
    walkExports(image);
    exportedSet(image);
    walkTls(image);
    walkDelayImports(image);
    walkDebug(image);
    walkLoadConfig(image);
    walkExceptions(image);
    walkCertificates(image);
    walkClr(image);
    readRichHeader(image);
    computeChecksum(image);
    // The resource tree and what the previews decode of its first entries.
    const ResourceWalk resources = walkResources(image);
    for (int node = 0, decoded = 0; node < resources.nodes.size() && decoded < 32; ++node) {
        if (resources.nodes[node].kind != ResourceNode::Data)
            continue;
        ++decoded;
        const QByteArray bytes = resourceBytes(image, resources.nodes[node]).bytes;
        decodeVersionInfo(bytes);
        decodeStringTable(bytes, resources.nodes[node].id);
        decodeIconGroup(bytes);
        assembleIconGroup(image, resources, node);
        bitmapFile(bytes);
        looksLikeText(bytes);
        resourceText(bytes);
    }
    walkBoundImports(image);
    const ImportDescriptorWalk imports = walkImportDescriptors(image, ImportRunEnd::AtNoNameOrOriginalFirstThunk);
    for (int i = 0; i < qMin(imports.offsets.size(), 2); ++i) {
        const auto* descriptor = image.at<IMAGE_IMPORT_DESCRIPTOR>(imports.offsets[i]);
        reader.nameAt(reader.rvaToFoa(descriptor->Name), ListReader::kMaxModuleNameLength);
        for (const quint64 entry : walkThunks(image, descriptor->OriginalFirstThunk).entries) {
            if (!thunkIsOrdinal(entry, image.is32Bit() ? 4 : 8))
                importByName(image, reader, entry);
        }
        walkThunks(image, descriptor->FirstThunk);
    }
    // What the hex view, the disassembly and the search read of any file:
    // each byte's section, a pressed byte's description, the code at the
    // entry point, a wildcard search both ways and the strings.
    const SectionMap sections(image);
    const quint64 size = quint64(qMax<qint64>(image.fileSize(), 0));
    for (const quint64 offset : {quint64(0x3c), quint64(image.sectionTableOffset()), size / 2, size ? size - 1 : 0}) {
        sections.sectionAt(offset);
        describeOffset(image, offset);
        headerFieldAt(image, offset);
    }
    locate(image, AddressKind::Rva, image.entryPoint());
    disassemble(image, image.entryPoint(), 64);
    if (const auto pattern = hexPattern(QStringLiteral("50 45 ?? 00"))) {
        findForward(image, *pattern, 1);
        findBackward(image, *pattern, qint64(size));
        countMatches(image, *pattern);
    }
    scanStrings(image, 4);
    // The relocation page shows up to 65,536 entries of a block.
    const RelocWalk relocations = walkRelocBlocks(image);
    for (int i = 0; i < qMin(relocations.blocks.size(), 2); ++i) {
        for (const RelocEntry& entry : relocEntries(image, relocations.blocks[i], 0x10001))
            image.valueAt<quint32>(reader.rvaToFoa(relocations.blocks[i].pageRva + entry.pageOffset()));
    }
}

struct ModelEdit {
    const char* name;
    std::function<EditResult(PeImage&)> run;
};

// Every structural edit, with the arguments a user reaches without typing.
inline const std::vector<ModelEdit>& modelEdits()
{
    static const std::vector<ModelEdit> edits = {
        {"addSection", [](PeImage& image) { return image.addSection(QByteArrayLiteral(".fuzz"), 0x1000); }},
        {"addSection of size 0", [](PeImage& image) { return image.addSection(QByteArray(), 0); }},
        {"mergeSections", [](PeImage& image) { return image.mergeSections(); }},
        {"moveRelocationTable", [](PeImage& image) { return image.moveRelocationTable(image.sectionCount() - 1, 0); }},
        {"moveExportTable", [](PeImage& image) { return image.moveExportTable(image.sectionCount() - 1, 0); }},
        {"moveImportTable", [](PeImage& image) { return image.moveImportTable(image.sectionCount() - 1, 0); }},
        {"rebase", [](PeImage& image) { return image.rebase(image.imageBase() + 0x10000); }},
        {"addImport",
         [](PeImage& image) {
             return image.addImport(QByteArrayLiteral("fuzz.dll"),
                                    {ImportEntry::byName("FuzzFunction"), ImportEntry::byOrdinal(0x2a)});
         }},
    };
    return edits;
}

// Images an edit grows past this are not parsed again from scratch, and end
// a sequence: a merge may make a gigabyte of zeros out of a hostile
// SizeOfImage, and copying that costs the fuzzer thousands of inputs while it
// teaches it nothing new.
constexpr qint64 kMaxCheckedImage = qint64(16) << 20;

// What an edit promises, checked on `image` after it ran on `before`: a
// refusal says why and leaves every byte; a done edit leaves bytes that
// parse from scratch and can be walked. The first broken promise, or "".
inline QString checkEdit(const char* name, const EditResult& result, const PeImage& image, const QByteArray& before)
{
    QByteArray after;
    if (image.fileBuffer())
        after = QByteArray::fromRawData(reinterpret_cast<const char*>(image.fileBuffer()), int(image.fileSize()));
    if (!result && after != before)
        return QStringLiteral("%1 was refused but changed the image").arg(QLatin1String(name));
    if (!result && result.reason().isEmpty())
        return QStringLiteral("%1 was refused without a reason").arg(QLatin1String(name));
    if (!result)
        return QString();
    if (!image.fileHeader())
        return QStringLiteral("%1 left an image that does not parse").arg(QLatin1String(name));
    if (image.fileSize() > kMaxCheckedImage)
        return QString();
    const std::unique_ptr<PeImage> fresh(PeImage::fromBytes(after));
    if (!fresh->fileBuffer())
        return QStringLiteral("%1 left bytes that do not parse from scratch").arg(QLatin1String(name));
    walkAll(*fresh);
    return QString();
}

inline QString runStructuralEdits(const QByteArray& bytes)
{
    for (const ModelEdit& edit : modelEdits()) {
        const std::unique_ptr<PeImage> copy(PeImage::fromBytes(bytes));
        if (!copy->fileBuffer())
            return QString();
        const QString broken = checkEdit(edit.name, edit.run(*copy), *copy, bytes);
        if (!broken.isEmpty())
            return broken;
    }
    return QString();
}

// Two or three edits one after the other on one copy, chosen by `choice`,
// each checked as above: what a user does on one open file.
inline QString runEditSequence(const QByteArray& bytes, quint32 choice)
{
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(bytes));
    if (!image->fileBuffer())
        return QString();
    const auto& edits = modelEdits();
    const int length = 2 + int(choice % 2);
    choice /= 2;
    for (int i = 0; i < length; ++i) {
        const ModelEdit& edit = edits[choice % edits.size()];
        choice /= quint32(edits.size());
        const QByteArray before(reinterpret_cast<const char*>(image->fileBuffer()), int(image->fileSize()));
        const QString broken = checkEdit(edit.name, edit.run(*image), *image, before);
        if (!broken.isEmpty())
            return broken;
        if (image->fileSize() > kMaxCheckedImage)
            break;
    }
    return QString();
}
