#include "optionheadview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

#include <cstddef>

namespace {

struct OptionalField {
    const char* name;
    int offset32; // -1: no such field in PE32
    int size32;
    int offset64; // -1: no such field in PE32+
    int size64;
    const char* note;
};

#define QV_FIELD32(f) int(offsetof(IMAGE_OPTIONAL_HEADER32, f)), int(sizeof(IMAGE_OPTIONAL_HEADER32::f))
#define QV_FIELD64(f) int(offsetof(IMAGE_OPTIONAL_HEADER64, f)), int(sizeof(IMAGE_OPTIONAL_HEADER64::f))
#define QV_FIELD(f) QV_FIELD32(f), QV_FIELD64(f)

const OptionalField optionalFields[] = {
    {"Magic*", QV_FIELD(Magic), "32位10B, 64位20B"},
    {"MajorLinkerVersion", QV_FIELD(MajorLinkerVersion), ""},
    {"MinorLinkerVersion", QV_FIELD(MinorLinkerVersion), ""},
    {"SizeOfCode*", QV_FIELD(SizeOfCode), "所有代码节的总和 文件对其后的大小"},
    {"SizeOfInitializedData*", QV_FIELD(SizeOfInitializedData), "包含所有已经初始化数据的节的总大小 文件对齐后的大小"},
    {"SizeOfUninitializedData*", QV_FIELD(SizeOfUninitializedData), "包含未初始化数据的节的总大小 文件对齐后的大小"},
    {"AddressOfEntryPoint*", QV_FIELD(AddressOfEntryPoint), "程序入口 (相对于imageBase地址的偏移)"},
    {"BaseOfCode*", QV_FIELD(BaseOfCode), "代码开始的基址 "},
    {"BaseOfData*", QV_FIELD32(BaseOfData), -1, 0, "数据开始的基址"},
    {"ImageBase*", QV_FIELD(ImageBase), "内存镜像基址"},
    {"SectionAlignment*", QV_FIELD(SectionAlignment), "内存对齐"},
    {"FileAlignment*", QV_FIELD(FileAlignment), "文件对齐"},
    {"MajorOperatingSystemVersion", QV_FIELD(MajorOperatingSystemVersion), "标识操作系统的版本号 主版本号"},
    {"MinorOperatingSystemVersion", QV_FIELD(MinorOperatingSystemVersion), "标识操作系统的版本号 次版本号"},
    {"MajorImageVersion", QV_FIELD(MajorImageVersion), "PE文件自身的版本号"},
    {"MinorImageVersion", QV_FIELD(MinorImageVersion), "PE文件自身的版本号"},
    {"MajorSubsystemVersion", QV_FIELD(MajorSubsystemVersion), "运行所需要的子系统版本号"},
    {"MinorSubsystemVersion", QV_FIELD(MinorSubsystemVersion), "运行所需要的子系统版本号"},
    {"Win32VersionValue", QV_FIELD(Win32VersionValue), "子系统版本的值，必须为0"},
    {"SizeOfImage*", QV_FIELD(SizeOfImage),
     "内存中整个PE文件的映射的尺寸，可以比实际的值大，必须是sectionAlignment的整数倍"},
    {"SizeOfHeaders*", QV_FIELD(SizeOfHeaders), "所有头加节表按照文件对齐后的大小，否则加载会出错"},
    {"CheckSum*", QV_FIELD(CheckSum), "校验和，用来判断一些系统文件是否被修改"},
    {"Subsystem", QV_FIELD(Subsystem), "子系统 驱动程序:1 图形页面:2 控制台和dll:3 "},
    {"DllCharacteristics", QV_FIELD(DllCharacteristics), "稳健特性，不是针对DLL文件的 "},
    {"SizeOfStackReserve", QV_FIELD(SizeOfStackReserve), "初始化时保留的栈大小"},
    {"SizeOfStackCommit", QV_FIELD(SizeOfStackCommit), "初始化实际提交的大小"},
    {"SizeOfHeapReserve", QV_FIELD(SizeOfHeapReserve), "初始化时保留的堆大小"},
    {"SizeOfHeapCommit", QV_FIELD(SizeOfHeapCommit), "初始化时实际提交的大小"},
    {"LoaderFlags", QV_FIELD(LoaderFlags), "调试相关"},
    {"NumberOfRvaAndSizes", QV_FIELD(NumberOfRvaAndSizes), "目录项目数"},
    {"DataDirectory*", QV_FIELD(DataDirectory), "目录项目"},
};

#undef QV_FIELD
#undef QV_FIELD64
#undef QV_FIELD32

// Entry 15 is reserved and gets no child row.
const char* const directoryNames[] = {
    "ENTRY_EXPORT", "ENTRY_IMPORT", "RESOURCE",  "EXCEPTION",    "SECURITY",
    "BASERELOC",    "DEBUG",        "COPYRIGHT", "GLOBALPTR",    "TLS",
    "LOAD_CONFIG",  "BOUND_IMPORT", "IAT",       "DELAY_IMPORT", "COM_DESCRIPTOR",
};
constexpr int directoryRowCount = int(sizeof(directoryNames) / sizeof(directoryNames[0]));

} // namespace

OptionHeadView::OptionHeadView(QWidget* parent) : TreeView(parent)
{
}

void OptionHeadView::rebuild()
{
    clearData();
    rows = buildRows();
    model = buildModel(rows);
    appendDataDirectoryRows(model);
    setModel(model);
    connectDataChanged(model);
    connectPressed();
    connectContextMenu();
}

FieldRowList* OptionHeadView::buildRows()
{
    if (!image || !image->ntHeaders32) {
        qDebug() << "未初始化";
        return new FieldRowList;
    }
    return image->is32Bit ? buildRows32() : buildRows64();
}

FieldRowList* OptionHeadView::buildRows32()
{
    return buildLayoutRows(false);
}

FieldRowList* OptionHeadView::buildRows64()
{
    return buildLayoutRows(true);
}

FieldRowList* OptionHeadView::buildLayoutRows(bool layout64)
{
    auto* list = new FieldRowList;
    if (!image || !image->ntHeaders32) {
        qDebug() << "未初始化";
        return list;
    }
    auto* base = layout64 ? reinterpret_cast<quint8*>(&image->ntHeaders64->OptionalHeader)
                          : reinterpret_cast<quint8*>(&image->ntHeaders32->OptionalHeader);
    for (const OptionalField& field : optionalFields) {
        const int offset = layout64 ? field.offset64 : field.offset32;
        const int size = layout64 ? field.size64 : field.size32;
        if (offset < 0)
            continue;
        quint8* data = base + offset;
        if (!image->contains(data, quint64(size)))
            continue;
        // The whole directory array is one row; its value is entry 0's address.
        const int shownSize = size > 8 ? 4 : size;
        list->append(createRow(QString::fromUtf8(field.name), fieldValueText(readField(data, shownSize), shownSize),
                               size, data, QString::fromUtf8(field.note)));
    }
    return list;
}

void OptionHeadView::appendDataDirectoryRows(QStandardItemModel* target)
{
    directoryRows.clear();
    if (!target || !image || !image->dataDirectories || !rows || rows->isEmpty())
        return;
    const int parentRow = image->is32Bit ? 30 : 29;
    if (parentRow != rows->size() - 1)
        return;
    QStandardItem* parent = target->item(parentRow, 0);
    if (!parent)
        return;

    QStringList names;
    for (const char* name : directoryNames)
        names << QString::fromUtf8(name);

    for (int i = 0; i < directoryRowCount; ++i) {
        IMAGE_DATA_DIRECTORY* entry = image->dataDirectories + i;
        auto* address = reinterpret_cast<quint8*>(&entry->VirtualAddress);
        if (!image->contains(address, sizeof(entry->VirtualAddress)))
            break;
        const quint32 virtualAddress = entry->VirtualAddress;
        auto* nameItem = new QStandardItem(QStringLiteral(" [%1] %2").arg(i).arg(names.at(i)));
        nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
        parent->setChild(i, 0, nameItem);
        parent->setChild(i, 1, new QStandardItem(QStringLiteral("  %1").arg(virtualAddress, 4, 16, QLatin1Char(' '))));
        directoryRows.emplace_back(createRow(names.at(i), QString::number(virtualAddress, 16),
                                             int(sizeof(entry->VirtualAddress)), address, QString()));
    }
}

FieldRow* OptionHeadView::rowAt(const QModelIndex& index) const
{
    const QModelIndex parent = index.parent();
    if (!parent.isValid())
        return TreeView::rowAt(index);
    if (!rows || index.model() != model || parent.parent().isValid() || parent.row() != rows->size() - 1 ||
        index.row() < 0 || size_t(index.row()) >= directoryRows.size())
        return nullptr;
    return directoryRows[size_t(index.row())].get();
}
