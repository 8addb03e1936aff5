#include "dosview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

#include <cstddef>

DosView::DosView(QWidget* parent) : TreeView(parent)
{
}

void DosView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* DosView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image || !image->dosHeader) {
        qDebug() << "未初始化";
        return list;
    }

    struct Field {
        const char* name;
        size_t offset;
        const char* note;
    };
    // The reserved arrays are shown by their first word only.
    static const Field words[] = {
        {"e_magic", offsetof(IMAGE_DOS_HEADER, e_magic), "MZ标记 用于判断是否为可执行文件."},
        {"e_cblp", offsetof(IMAGE_DOS_HEADER, e_cblp), " "},
        {"e_cp", offsetof(IMAGE_DOS_HEADER, e_cp), "  "},
        {"e_crlc", offsetof(IMAGE_DOS_HEADER, e_crlc), " "},
        {"e_cparhdr", offsetof(IMAGE_DOS_HEADER, e_cparhdr), " "},
        {"e_minalloc", offsetof(IMAGE_DOS_HEADER, e_minalloc), " "},
        {"e_maxalloc", offsetof(IMAGE_DOS_HEADER, e_maxalloc), " "},
        {"e_ss", offsetof(IMAGE_DOS_HEADER, e_ss), " "},
        {"e_sp", offsetof(IMAGE_DOS_HEADER, e_sp), " "},
        {"e_csum", offsetof(IMAGE_DOS_HEADER, e_csum), " "},
        {"e_ip", offsetof(IMAGE_DOS_HEADER, e_ip), " "},
        {"e_cs", offsetof(IMAGE_DOS_HEADER, e_cs), " "},
        {"e_lfarlc", offsetof(IMAGE_DOS_HEADER, e_lfarlc), " "},
        {"e_ovno", offsetof(IMAGE_DOS_HEADER, e_ovno), " "},
        {"e_res", offsetof(IMAGE_DOS_HEADER, e_res), " "},
        {"e_oemid", offsetof(IMAGE_DOS_HEADER, e_oemid), " "},
        {"e_oeminfo", offsetof(IMAGE_DOS_HEADER, e_oeminfo), " "},
        {"e_res2", offsetof(IMAGE_DOS_HEADER, e_res2), " "},
    };

    auto* base = reinterpret_cast<quint8*>(image->dosHeader);
    for (const Field& field : words) {
        quint8* data = base + field.offset;
        list->append(createRow(QString::fromUtf8(field.name), fieldValueText(readField(data, 2), 2), 2, data,
                               QString::fromUtf8(field.note)));
    }
    quint8* lfanew = base + offsetof(IMAGE_DOS_HEADER, e_lfanew);
    list->append(createRow(QStringLiteral("e_lfanew"), signedFieldValueText(image->dosHeader->e_lfanew, 4), 4, lfanew,
                           QStringLiteral("PE头相对于文件的偏移 ")));
    return list;
}
