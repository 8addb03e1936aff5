#include "tlsview.h"

#include "headerfields.h"
#include "listreader.h"
#include "peimage.h"
#include "tlswalk.h"
#include "truncatedrow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStandardItemModel>

namespace {

// Characteristics bits 20 to 23 give the alignment of the TLS data:
// 1 + log2 of it, 0 for none given.
QString alignmentText(quint64 characteristics)
{
    const int code = int((characteristics >> 20) & 0xF);
    if (code == 0)
        return QStringLiteral("未指定");
    if (code > 14)
        return QStringLiteral("无效(%1)").arg(code);
    return QStringLiteral("%1字节").arg(1u << (code - 1));
}

} // namespace

TlsView::TlsView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* TlsView::buildRows()
{
    auto* list = new FieldRowList;
    absence.clear();
    callbacksTruncated = false;
    firstCallbackRow = callbackCount = 0;
    if (!image || !image->fileBuffer) {
        qDebug() << "未初始化";
        return list;
    }
    const TlsWalk walk = walkTls(*image);
    if (!walk.present) {
        absence = QStringLiteral("无TLS表");
        return list;
    }
    if (walk.directoryOffset < 0) {
        absence = QStringLiteral("TLS表不在任何节中");
        return list;
    }
    for (const HeaderField& field : tlsDirectoryFields(*image, quint64(walk.directoryOffset))) {
        FieldRow* row = createFieldRow(*image, field);
        if (field.id == QLatin1String("TLS.Characteristics"))
            row->note = row->note.arg(alignmentText(readFieldValue(*image, field)));
        list->append(row);
    }

    const int entrySize = image->is32Bit ? 4 : 8;
    const quint64 base = image->imageBase();
    firstCallbackRow = list->size();
    callbackCount = walk.callbacks.size();
    ListReader reader(*image);
    for (int i = 0; i < walk.callbacks.size(); ++i) {
        const TlsWalk::Callback& callback = walk.callbacks[i];
        const quint64 rva = callback.address - base;
        QString note = QStringLiteral("不在映像中");
        if (callback.address >= base && rva <= 0xFFFFFFFFu) {
            const quint32 offset = reader.rvaToFoa(quint32(rva));
            note = QStringLiteral("RVA: %1   偏移: %2   节: %3")
                       .arg(rva, 0, 16)
                       .arg(offset, 0, 16)
                       .arg(reader.sectionNameOfFoa(offset));
        }
        list->append(createRow(QStringLiteral("CallBack[%1]").arg(i), fieldValueText(callback.address, entrySize),
                               entrySize, image->bytesAt(callback.offset, quint64(entrySize)), note));
    }
    callbacksTruncated = walk.truncated;
    return list;
}

QStandardItemModel* TlsView::buildModel(FieldRowList* rowList)
{
    QStandardItemModel* result = fieldModel(rowList);
    const auto readOnlyRow = [result](const QString& text) {
        auto* item = new QStandardItem(text);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        result->appendRow(item);
    };
    if (!absence.isEmpty())
        readOnlyRow(absence);
    if (callbacksTruncated)
        readOnlyRow(truncatedRowText());
    return result;
}

bool TlsView::codeRvaAt(const QModelIndex& index, quint32* rva) const
{
    if (index.parent().isValid() || index.row() < firstCallbackRow || index.row() >= firstCallbackRow + callbackCount)
        return false;
    // The callback's address as the file holds it now.
    const FieldRow* row = rowAt(index);
    return row && row->data && rvaOfVa(readField(row->data, row->size), rva);
}
