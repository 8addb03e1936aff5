#include "exportview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

#include <cstddef>

ExportView::ExportView(QWidget* parent) : TreeView(parent)
{
}

void ExportView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* ExportView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image) {
        qDebug() << "未初始化";
        return list;
    }
    IMAGE_EXPORT_DIRECTORY* directory = image->exportDirectory;
    if (!directory)
        return list;

    auto* base = reinterpret_cast<quint8*>(directory);
    auto add = [&](const char* name, size_t offset, int size, const QString& note) {
        quint8* data = base + offset;
        list->append(createRow(QString::fromUtf8(name), fieldValueText(readField(data, size), size), size, data, note));
    };
    const QString unused = QStringLiteral("未使用");
    const QString dllName = QString::fromUtf8(image->stringAt(image->rvaToFoa(directory->Name)));

    add("Characteristics", offsetof(IMAGE_EXPORT_DIRECTORY, Characteristics), 4, unused);
    add("TimeDateStamp", offsetof(IMAGE_EXPORT_DIRECTORY, TimeDateStamp), 4,
        QStringLiteral("%1 (%2)").arg(QStringLiteral("时间戳"), PeImage::formatTimeStamp(directory->TimeDateStamp)));
    add("MajorVersion", offsetof(IMAGE_EXPORT_DIRECTORY, MajorVersion), 2, unused);
    add("MinorVersion", offsetof(IMAGE_EXPORT_DIRECTORY, MinorVersion), 2, unused);
    add("Name", offsetof(IMAGE_EXPORT_DIRECTORY, Name), 4, QStringLiteral("指向导出表文件名字符串(%1)").arg(dllName));
    add("Base", offsetof(IMAGE_EXPORT_DIRECTORY, Base), 4, QStringLiteral("导出函数的起始序号"));
    add("NumberOfFunctions", offsetof(IMAGE_EXPORT_DIRECTORY, NumberOfFunctions), 4,
        QStringLiteral("所有导出函数的个数"));
    add("NumberOfNames", offsetof(IMAGE_EXPORT_DIRECTORY, NumberOfNames), 4,
        QStringLiteral("以函数名导出的函数的个数"));
    add("AddressOfFunctions", offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfFunctions), 4,
        QStringLiteral("导出函数地址表RVA"));
    add("AddressOfNames", offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfNames), 4, QStringLiteral("导出函数名称表RVA"));
    add("AddressOfNameOrdinals", offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfNameOrdinals), 4,
        QStringLiteral("导出函数序号表RVA"));
    return list;
}
