#include "exportview.h"

#include "headerfields.h"
#include "peimage.h"

#include <QDebug>

ExportView::ExportView(QWidget* parent) : TreeView(parent)
{
}

FieldRowList* ExportView::buildRows()
{
    auto* list = new FieldRowList;
    if (!image) {
        qDebug() << "未初始化";
        return list;
    }
    const IMAGE_EXPORT_DIRECTORY* directory = image->exportDirectory;
    if (!directory)
        return list;

    const QString dllName = QString::fromUtf8(image->stringAt(image->rvaToFoa(directory->Name)));
    for (const HeaderField& field : exportDirectoryFields(*image)) {
        FieldRow* row = createFieldRow(*image, field);
        // Two notes hold what the file says: the time and the DLL name.
        if (field.id == QLatin1String("Export.TimeDateStamp"))
            row->note = QStringLiteral("%1 (%2)").arg(row->note, PeImage::formatTimeStamp(directory->TimeDateStamp));
        else if (field.id == QLatin1String("Export.Name"))
            row->note = row->note.arg(dllName);
        list->append(row);
    }
    return list;
}
