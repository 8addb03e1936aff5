#include "peinfoview.h"

#include "peimage.h"

#include <QDebug>
#include <QStandardItemModel>

PeInfoView::PeInfoView(QWidget* parent) : TreeView(parent)
{
}

// A read-only summary: no label and no write-back, so neither pressed nor
// dataChanged is connected, and the note column is dropped.
QStandardItemModel* PeInfoView::buildModel(FieldRowList* rowList)
{
    QStandardItemModel* result = fieldModel(rowList);
    result->setColumnCount(2);
    return result;
}

FieldRowList* PeInfoView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image || !image->fileBuffer) {
        qDebug() << "未初始化";
        return list;
    }

    const IMAGE_DOS_HEADER* dos = image->dosHeader;
    const IMAGE_FILE_HEADER& file = image->ntHeaders32->FileHeader;
    const QString bits = image->is32Bit ? QStringLiteral("(32位)") : QStringLiteral("(64位)");

    quint32 entryPoint = 0;
    quint64 imageBase = 0;
    quint32 sectionAlignment = 0;
    quint32 fileAlignment = 0;
    if (image->is32Bit) {
        const IMAGE_OPTIONAL_HEADER32& optional = image->ntHeaders32->OptionalHeader;
        entryPoint = optional.AddressOfEntryPoint;
        imageBase = optional.ImageBase;
        sectionAlignment = optional.SectionAlignment;
        fileAlignment = optional.FileAlignment;
    } else {
        const IMAGE_OPTIONAL_HEADER64& optional = image->ntHeaders64->OptionalHeader;
        entryPoint = optional.AddressOfEntryPoint;
        imageBase = optional.ImageBase;
        sectionAlignment = optional.SectionAlignment;
        fileAlignment = optional.FileAlignment;
    }

    const QString hex = QStringLiteral("0x%1");
    auto add = [list](const QString& name, const QString& value) {
        list->append(createRow(name, value, 0, nullptr, QString()));
    };
    add(QStringLiteral("文件路径"), image->filePath);
    add(QStringLiteral("文件大小"), QStringLiteral("%1字节").arg(image->fileSize));
    add(QStringLiteral("是否PE文件"), QStringLiteral("0x%1(是)").arg(dos->e_magic, 0, 16));
    add(QStringLiteral("PE标识"), QStringLiteral("0x%1(是)").arg(image->ntHeaders32->Signature, 0, 16));
    add(QStringLiteral("运行平台"), QStringLiteral("0x%1 %2").arg(file.Machine, 0, 16).arg(bits));
    add(QStringLiteral("可选PE头大小"), QStringLiteral("0x%1 %2").arg(file.SizeOfOptionalHeader, 0, 16).arg(bits));
    // e_lfanew is signed: a negative one is shown with its sign, as on the DOS page.
    const qint32 lfanew = dos->e_lfanew;
    add(QStringLiteral("PE头文件的偏移"),
        lfanew < 0 ? QStringLiteral("0x-%1").arg(-qint64(lfanew), 0, 16) : hex.arg(lfanew, 0, 16));
    add(QStringLiteral("区段数目"), hex.arg(file.NumberOfSections, 0, 16));
    add(QStringLiteral("创建时间"),
        QStringLiteral("0x%1 (%2)").arg(file.TimeDateStamp, 0, 16).arg(PeImage::formatTimeStamp(file.TimeDateStamp)));
    add(QStringLiteral("入口点EP(RVA)"), hex.arg(entryPoint, 0, 16));
    add(QStringLiteral("基地址"), hex.arg(imageBase, 0, 16));
    add(QStringLiteral("内存对齐"), hex.arg(sectionAlignment, 0, 16));
    add(QStringLiteral("文件对齐"), hex.arg(fileAlignment, 0, 16));
    return list;
}
