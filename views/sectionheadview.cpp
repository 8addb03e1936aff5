#include "sectionheadview.h"

#include "peimage.h"
#include "truncatedrow.h"
#include "walklimits.h"

#include <QDebug>
#include <QLabel>
#include <QStandardItemModel>

#include <cstddef>
#include <cstring>

namespace {

// Rows 10 to 12 of each group are the blank separators.
constexpr int lastFieldRow = 9;

struct SectionField {
    const char* name;
    size_t offset;
    int size;
    const char* note;
};

const SectionField numericFields[] = {
    {"Misc*", offsetof(IMAGE_SECTION_HEADER, Misc), 4, "V(VS),内存中的大小(对齐前的长度)"},
    {"VirtualAddress*", offsetof(IMAGE_SECTION_HEADER, VirtualAddress), 4, "V(VO),内存中的偏移(该块的RVA)"},
    {"SizeOfRawData*", offsetof(IMAGE_SECTION_HEADER, SizeOfRawData), 4, "V(RS),文件中的大小(对齐后的长度)"},
    {"PointerToRawData*", offsetof(IMAGE_SECTION_HEADER, PointerToRawData), 4, "V(RO),文件中的偏移 )"},
    {"PointerToRelocations", offsetof(IMAGE_SECTION_HEADER, PointerToRelocations), 4, "在OBJ文件中使用，重定位的偏移"},
    {"PointerToLinenumbers", offsetof(IMAGE_SECTION_HEADER, PointerToLinenumbers), 4, "行号表的偏移，提供调试"},
    {"NumberOfRelocations", offsetof(IMAGE_SECTION_HEADER, NumberOfRelocations), 2, "在OBJ文件中使用，重定位项目数目 "},
    {"NumberOfLinenumbers", offsetof(IMAGE_SECTION_HEADER, NumberOfLinenumbers), 2, "行号表中行号的数目"},
    {"Characteristics*", offsetof(IMAGE_SECTION_HEADER, Characteristics), 4, "标志(块属性)"},
};

bool isBlankRow(int row)
{
    return row % SectionHeadView::sectionRowsPerEntry > lastFieldRow;
}

} // namespace

SectionHeadView::SectionHeadView(QWidget* parent) : TreeView(parent)
{
}

void SectionHeadView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* SectionHeadView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image || !image->sectionHeaders) {
        qDebug() << "未初始化";
        return list;
    }
    // sectionCount() stops where the table would leave the buffer, whatever
    // NumberOfSections claims.
    const int count = qMin(image->sectionCount(), kMaxSectionsShown);
    for (int k = 0; k < count; ++k) {
        IMAGE_SECTION_HEADER* header = image->sectionHeader(k);
        auto* base = reinterpret_cast<quint8*>(header);

        // An 8-character name has no terminator: never read past the field.
        const int nameLength = int(qstrnlen(reinterpret_cast<const char*>(header->Name), IMAGE_SIZEOF_SHORT_NAME));
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(header->Name), nameLength);
        list->append(createRow(QStringLiteral("Name*"), QStringLiteral("[%1]").arg(name), IMAGE_SIZEOF_SHORT_NAME, base,
                               QStringLiteral("名称，8字节的ASCII码")));

        for (const SectionField& field : numericFields) {
            quint8* data = base + field.offset;
            list->append(createRow(QString::fromUtf8(field.name),
                                   fieldValueText(readField(data, field.size), field.size), field.size, data,
                                   QString::fromUtf8(field.note)));
        }
        for (int blank = lastFieldRow + 1; blank < sectionRowsPerEntry; ++blank)
            list->append(createRow(QString(), QString(), 0, nullptr, QString()));
    }
    return list;
}

QStandardItemModel* SectionHeadView::buildModel(FieldRowList* rowList)
{
    QStandardItemModel* result = TreeView::buildModel(rowList);
    for (int i = 0; i < result->rowCount(); ++i) {
        if (!isBlankRow(i))
            continue;
        for (int column = 1; column <= 2; ++column) {
            QStandardItem* item = result->item(i, column);
            if (item)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        }
    }
    if (image && image->sectionCount() > kMaxSectionsShown) {
        auto* last = new QStandardItem(truncatedRowText());
        last->setFlags(last->flags() & ~Qt::ItemIsEditable);
        result->appendRow(last);
    }
    return result;
}

void SectionHeadView::showLabel(QModelIndex index)
{
    qDebug() << "节表 label";
    if (!statusLabel)
        return;
    if (isBlankRow(index.row())) {
        statusLabel->clear();
        return;
    }
    FieldRow* row = rowAt(index);
    if (!row)
        return;
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    statusLabel->setText(QStringLiteral("%1字节   偏移: %2   %3行")
                             .arg(row->size)
                             .arg(qMax<qint64>(image->offsetOf(row->data), 0), 0, 16)
                             .arg(index.row()));
}

void SectionHeadView::ChangeData(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles)
{
    Q_UNUSED(bottomRight);
    Q_UNUSED(roles);
    qDebug() << "节表changedata";
    if (topLeft.column() != 1)
        return;
    FieldRow* row = rowAt(topLeft);
    if (!row)
        return;
    if (topLeft.row() % sectionRowsPerEntry != 0) {
        writeEditedValue(topLeft, row);
        return;
    }

    qDebug() << "修改name";
    if (!rowsAreLive()) {
        reportStale();
        return;
    }
    if (!image->contains(row->data, IMAGE_SIZEOF_SHORT_NAME))
        return;
    // The whole cell text is the new name, cut or zero-padded to 8 bytes.
    const QByteArray encoded = topLeft.data(Qt::DisplayRole).toString().toLocal8Bit();
    char name[IMAGE_SIZEOF_SHORT_NAME] = {};
    std::memcpy(name, encoded.constData(), size_t(qMin(encoded.size(), IMAGE_SIZEOF_SHORT_NAME)));
    std::memcpy(row->data, name, sizeof(name));
}
