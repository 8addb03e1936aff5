/*
 * Wraps a HexView in a dock and turns its signals into status text and file actions. A pressed
 * byte becomes a describeByte line, refused edits and notices go straight to status, and the
 * view's save and select requests run saveSelection and selectRange. The window hands in the image
 * with setImage and reports changes through refreshBytes and refreshStructure, which only forward
 * to the view. Any action that reads bytes first checks that an image with a buffer is set, since
 * the window can clear it at any time.
 */
#include "hexdock.h"

#include "addresslookup.h"
#include "dialogrange.h"
#include "exportfile.h"
#include "headerfields.h"
#include "hexview.h"
#include "peimage.h"

#include <QDir>

HexDock::HexDock(QWidget* parent) : QDockWidget(tr("十六进制"), parent)
{
    setObjectName(QStringLiteral("dock_hex"));
    hex = new HexView(this);
    setWidget(hex);
    // A press is described only while an image with a buffer is set; before an open or after a
    // reset it leaves the status as it was.
    connect(hex, &HexView::bytePressed, this, [this](quint64 offset) {
        if (image && image->fileBuffer())
            emit status(describeByte(*image, offset));
    });
    connect(hex, &HexView::editRefused, this, &HexDock::status);
    connect(hex, &HexView::notice, this, &HexDock::status);
    connect(hex, &HexView::saveSelectionRequested, this, &HexDock::saveSelection);
    connect(hex, &HexView::selectRangeRequested, this, &HexDock::selectRange);
}

void HexDock::saveSelection()
{
    // There is nothing to save without a loaded buffer or with an empty selection.
    if (!image || !image->fileBuffer() || hex->selectionLength() == 0)
        return;
    const QString path = ExportFile::choose(this, tr("保存选中内容"), tr("所有文件 (*)"), image->filePath());
    // Read once the dialog is closed: the image may have changed meanwhile.
    if (path.isEmpty() || !image || !image->fileBuffer())
        return;
    const quint64 length = hex->selectionLength();
    const quint8* bytes = length ? image->bytesAt(hex->selectionStart(), length) : nullptr;
    // A null pointer from bytesAt ends the save without writing a file or showing a status.
    if (!bytes)
        return;
    if (ExportFile::writeOrSay(this, path, reinterpret_cast<const char*>(bytes), qint64(length), image->filePath()))
        emit status(tr("已保存%1字节到 %2").arg(length).arg(QDir::toNativeSeparators(path)));
}

void HexDock::selectRange()
{
    if (!image || !image->fileBuffer())
        return;
    // The dialog is made once and kept, with its single connection; later calls reuse it and only
    // refresh its limits.
    if (!rangeDialog) {
        rangeDialog = new DialogRange(this);
        connect(rangeDialog, &DialogRange::chosen, this, [this](quint64 offset, quint64 length) {
            // A range the view refuses changes no status, and the dialog stays usable for another
            // try.
            if (image && hex->select(offset, length))
                emit status(describeByte(*image, offset));
        });
    }
    // Each opening gives the dialog the file size as its bound and the current selection as its
    // starting values.
    rangeDialog->setFile(quint64(image->fileSize()), {hex->selectionStart(), hex->selectionLength()});
    rangeDialog->open();
}

void HexDock::setImage(PeImage* shown)
{
    image = shown;
    hex->setImage(shown);
}

void HexDock::refreshBytes(quint64 offset, quint64 length)
{
    hex->refreshBytes(offset, length);
}

void HexDock::refreshStructure()
{
    // Handing in the same image again makes the view rebuild from the replaced buffer.
    hex->setImage(image);
}

bool HexDock::showRange(const FileRange& range)
{
    return hex->select(range.offset, range.length);
}

QString HexDock::describeByte(const PeImage& image, quint64 offset)
{
    const Location where = describeOffset(image, offset);
    if (!where.inFile)
        return tr("不在文件中");
    const auto hexText = [](quint64 value) { return QString::number(value, 16); };
    QString section;
    // where.section counts from 1. Zero means no section holds the offset, and then the header
    // label is used below sizeOfHeaders and the "none" label past it.
    if (where.section > 0) {
        const IMAGE_SECTION_HEADER* header = image.sectionHeader(where.section - 1);
        section = header ? decodeSectionName(*header) : QString();
    } else {
        section = offset < image.sizeOfHeaders() ? tr("头部") : tr("无");
    }
    // RVA and VA are shown in hex, or as "-" when the offset maps to no RVA.
    QString text = tr("偏移: %1   RVA: %2   VA: %3   区段: %4")
                       .arg(hexText(offset), where.hasRva ? hexText(where.rva) : QStringLiteral("-"),
                            where.hasRva ? hexText(where.va) : QStringLiteral("-"), section);
    if (const auto field = headerFieldAt(image, offset))
        text += tr("   字段: %1").arg(field->id);
    return text;
}
