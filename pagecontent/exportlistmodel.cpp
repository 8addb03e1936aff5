#include "exportlistmodel.h"

#include "truncatedrow.h"
#include <QCoreApplication>

ExportListModel::ExportListModel(const PeImage* image, ExportWalk walk)
    : ListModel(image,
                {QCoreApplication::translate("ExportListModel", "函数名"),
                 QCoreApplication::translate("ExportListModel", "函数地址"),
                 QCoreApplication::translate("ExportListModel", "函数序号")},
                walk.functions.size() + (walk.truncated ? 1 : 0)),
      functions(std::move(walk.functions)), functionsOffset(walk.functionsOffset)
{
}

Cell ExportListModel::cellAt(int row, int column) const
{
    if (row >= functions.size())
        return column == 0 ? Cell{truncatedRowText()} : Cell{};
    const ExportedFunction& function = functions.at(row);
    switch (column) {
    case 0:
        return {function.name, function.name};
    case 1: {
        Cell address{QString::number(function.address, 16)};
        if (!function.forwarder.isEmpty())
            address.toolTip =
                QCoreApplication::translate("ExportListModel", "转发到 %1").arg(QString::fromUtf8(function.forwarder));
        return address;
    }
    default:
        return {QString::number(function.ordinal, 16),
                QCoreApplication::translate("ExportListModel", "十进制: %1").arg(function.ordinal)};
    }
}

bool ExportListModel::codeRva(int row, quint32* rva) const
{
    if (row < 0 || row >= functions.size() || !functions[row].forwarder.isEmpty())
        return false;
    *rva = functions[row].address;
    return true;
}

bool ExportListModel::rangeOf(const QModelIndex& index, FileRange* range) const
{
    if (index.row() >= functions.size())
        return false;
    *range = {functionsOffset + 4 * quint64(functions.at(index.row()).index), 4};
    return true;
}
