#include "exportfuncview.h"

#include "cellmodel.h"
#include "exportwalk.h"
#include "peimage.h"
#include "truncatedrow.h"

#include <QClipboard>
#include <QDebug>
#include <QLabel>

ExportFuncView::ExportFuncView(QWidget* parent) : TreeView(parent)
{
}

ExportFuncView::~ExportFuncView() = default;

void ExportFuncView::clearData()
{
    TreeView::clearData();
    functionCount = 0;
}

// The list is built from the shared export walk, not from field rows.
FieldRowList* ExportFuncView::buildRows()
{
    return nullptr;
}

namespace {

// The functions of the export walk, one row each.
class ExportListModel : public ListModel {
public:
    ExportListModel(const PeImage* image, ExportWalk walk)
        : ListModel(image, {QStringLiteral("函数名"), QStringLiteral("函数地址"), QStringLiteral("函数序号")},
                    walk.functions.size() + (walk.truncated ? 1 : 0)),
          functions(std::move(walk.functions)), functionsOffset(walk.functionsOffset)
    {
    }

protected:
    Cell cellAt(int row, int column) const override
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
                address.toolTip = QStringLiteral("转发到 %1").arg(QString::fromUtf8(function.forwarder));
            return address;
        }
        default:
            return {QString::number(function.ordinal, 16), QStringLiteral("十进制: %1").arg(function.ordinal)};
        }
    }

public:
    // A function's code: its address, unless it forwards elsewhere.
    bool codeRva(int row, quint32* rva) const
    {
        if (row < 0 || row >= functions.size() || !functions[row].forwarder.isEmpty())
            return false;
        *rva = functions[row].address;
        return true;
    }

protected:
    // A function's row stands for its address table entry.
    bool rangeOf(const QModelIndex& index, FileRange* range) const override
    {
        if (index.row() >= functions.size())
            return false;
        *range = {functionsOffset + 4 * quint64(index.row()), 4};
        return true;
    }

private:
    const QVector<ExportedFunction> functions;
    const quint64 functionsOffset;
};

} // namespace

QAbstractItemModel* ExportFuncView::buildModel(FieldRowList* rowList)
{
    Q_UNUSED(rowList);
    ExportWalk walk = image ? walkExports(*image) : ExportWalk();
    functionCount = walk.functions.size();
    return new ExportListModel(image, std::move(walk));
}

void ExportFuncView::showLabel(QModelIndex index)
{
    qDebug() << "导出表label";
    if (!statusLabel)
        return;
    statusLabel->setText(QStringLiteral("共%1个函数   %2行").arg(functionCount).arg(index.row()));
}

void ExportFuncView::slotCopy()
{
    if (!model)
        return;
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    clipboard->setText(index.data(Qt::DisplayRole).toString(), QClipboard::Clipboard);
}

bool ExportFuncView::codeRvaAt(const QModelIndex& index, quint32* rva) const
{
    const auto* functions = dynamic_cast<const ExportListModel*>(model);
    return functions && functions->codeRva(index.row(), rva);
}
