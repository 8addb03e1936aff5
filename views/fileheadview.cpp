#include "fileheadview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

#include <cstddef>

FileHeadView::FileHeadView(QWidget* parent) : TreeView(parent)
{
}

void FileHeadView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* FileHeadView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image || !image->ntHeaders32) {
        qDebug() << "未初始化";
        return list;
    }

    struct Field {
        const char* name;
        size_t offset;
        int size;
        const char* note;
    };
    static const Field fields[] = {
        {"Machine", offsetof(IMAGE_FILE_HEADER, Machine), 2, "程序运行的CPU型号"},
        {"NumberOfSections", offsetof(IMAGE_FILE_HEADER, NumberOfSections), 2, "文件中存在的节的总数"},
        {"TimeDateStamp", offsetof(IMAGE_FILE_HEADER, TimeDateStamp), 4, "文件的创建时间"},
        {"PointerToSymbolTable", offsetof(IMAGE_FILE_HEADER, PointerToSymbolTable), 4, " "},
        {"NumberOfSymbols", offsetof(IMAGE_FILE_HEADER, NumberOfSymbols), 4, " "},
        {"SizeOfOptionalHeader", offsetof(IMAGE_FILE_HEADER, SizeOfOptionalHeader), 2, "可选PE头的大小 "},
        {"Characteristics", offsetof(IMAGE_FILE_HEADER, Characteristics), 2, " "},
    };

    // One layout for PE32 and PE32+: the 32-bit view reaches the same bytes.
    auto* base = reinterpret_cast<quint8*>(&image->ntHeaders32->FileHeader);
    for (const Field& field : fields) {
        quint8* data = base + field.offset;
        list->append(createRow(QString::fromUtf8(field.name), fieldValueText(readField(data, field.size), field.size),
                               field.size, data, QString::fromUtf8(field.note)));
    }
    return list;
}
