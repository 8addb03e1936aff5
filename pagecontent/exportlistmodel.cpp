/*
 * Lays out an export walk as a three-column text list of name, address and ordinal, plus one
 * closing row when the walk was cut short. Every per-row query treats a row at or past the
 * function count as that closing row. A row's file range comes from its function's index in the
 * address table, at four bytes an entry, so it stays right when unused ordinals leave gaps between
 * rows.
 */
#include "exportlistmodel.h"

#include "truncatedrow.h"
#include <QCoreApplication>

ExportList::ExportList(const PeImage* image, ExportWalk walk)
    : TextList(image, {QCoreApplication::translate("ExportListModel", "函数名"),
                       QCoreApplication::translate("ExportListModel", "函数地址"),
                       QCoreApplication::translate("ExportListModel", "函数序号")}),
      functions(std::move(walk.functions)), functionsOffset(walk.functionsOffset), truncated(walk.truncated)
{
}

bool ExportList::appendText(int row, int column, QString& out) const
{
    // Only a truncated walk has a row here, since rowCount adds one just then; it has text in
    // column 0 only.
    if (row >= functions.size()) {
        if (column != 0)
            return false;
        out += truncatedRowText();
        return true;
    }
    const ExportedFunction& function = functions.at(row);
    switch (column) {
    case 0:
        // A function exported by ordinal alone has a null name, so its name cell has no text.
        if (function.name.isNull())
            return false;
        out += function.name;
        return true;
    case 1:
        appendHex(out, function.address);
        return true;
    default:
        appendHex(out, function.ordinal);
        return true;
    }
}

CellTips ExportList::tips(int row, int column) const
{
    if (row >= functions.size())
        return {};
    const ExportedFunction& function = functions.at(row);
    switch (column) {
    case 0:
        return {function.name, QString()};
    case 1:
        // The address cell has a tip only for a forwarder, whose target is read as UTF-8.
        if (function.forwarder.isEmpty())
            return {};
        return {QString(),
                QCoreApplication::translate("ExportListModel", "转发到 %1").arg(QString::fromUtf8(function.forwarder))};
    default:
        return {QCoreApplication::translate("ExportListModel", "十进制: %1").arg(function.ordinal), QString()};
    }
}

bool ExportList::codeRva(int row, quint32* rva) const
{
    // A forwarder's address is not code in this image, so it gives no RVA to jump to.
    if (row < 0 || row >= functions.size() || !functions[row].forwarder.isEmpty())
        return false;
    *rva = functions[row].address;
    return true;
}

bool ExportList::range(int row, FileRange* range) const
{
    if (row >= functions.size())
        return false;
    *range = {functionsOffset + 4 * quint64(functions.at(row).index), 4};
    return true;
}

ExportListModel::ExportListModel(const PeImage* image, ExportWalk walk)
    : ListModel(std::unique_ptr<TextList>(new ExportList(image, std::move(walk))))
{
}
