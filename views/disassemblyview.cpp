/*
 * Shows a disassembly listing in a table, with an address line, a disassemble button, a back
 * button and a label marking the entry point. DisassemblyModel reads the Disassembly stored in
 * `code` through a pointer and renders each cell on request, with one extra row that says why the
 * listing ends. setImage resets everything and, through entryPending, defers decoding the entry
 * point until the widget is visible. disassembleAt pushes the address that was shown onto
 * `history`, and back pops it. follow either disassembles at a call or jump target, or, for a
 * target named like an import, emits the bytes of its slot.
 */
#include "disassemblyview.h"

#include "addresslookup.h"
#include "peimage.h"
#include "treeview.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>

namespace {

QString hexText(quint64 value)
{
    // Lowercase hex without prefix or padding: 4096 gives "1000".
    return QString::number(value, 16);
}

// What the last row says of where the listing ends.
QString stopText(const Disassembly& code)
{
    switch (code.stop) {
    case Disassembly::Stop::EndOfFileData:
        return QCoreApplication::translate("DisassemblyView", "……(节的文件数据到此为止，其后不在文件中)");
    case Disassembly::Stop::NotInFile:
        return QCoreApplication::translate("DisassemblyView", "不在文件中");
    case Disassembly::Stop::UnsupportedMachine:
        return QCoreApplication::translate("DisassemblyView", "不支持的机器类型");
    // Count breaks out to the default text, which names how many instructions were listed, e.g.
    // "2000".
    case Disassembly::Stop::Count:
        break;
    }
    return QCoreApplication::translate("DisassemblyView", "……(仅显示前%1条)").arg(code.instructions.size());
}

} // namespace

// The instructions of one listing, written when a view asks for a cell.
class DisassemblyModel : public QAbstractTableModel {
public:
    // The listing is held by pointer, not copied, so it must stay alive while the model shows it;
    // the reset makes views ask for every cell again.
    void show(const Disassembly* listing)
    {
        beginResetModel();
        code = listing;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // One row more than there are instructions, for the stop text: 2000 instructions give 2001
        // rows.
        return parent.isValid() || !code ? 0 : code->instructions.size() + 1;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 6; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!code || !index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        // The last row has text only in the instruction column.
        if (index.row() >= code->instructions.size())
            return index.column() == 4 && role == Qt::DisplayRole ? QVariant(stopText(*code)) : QVariant();
        const Instruction& instruction = code->instructions[index.row()];
        // Only the target column of an instruction that has a target gets a tooltip.
        if (role == Qt::ToolTipRole)
            return index.column() == 5 && instruction.hasTarget
                       ? QCoreApplication::translate("DisassemblyView", "双击跳转")
                       : QVariant();
        switch (index.column()) {
        case 0:
            return hexText(instruction.rva);
        case 1:
            return hexText(instruction.va);
        case 2:
            return hexText(instruction.offset);
        case 3:
            return QString::fromLatin1(instruction.bytes.toHex(' '));
        case 4:
            return instruction.operands.isEmpty() ? instruction.mnemonic
                                                  : instruction.mnemonic + QLatin1Char(' ') + instruction.operands;
        default:
            if (!instruction.hasTarget)
                return {};
            // The resolved name if there is one, otherwise the target VA in hex.
            return instruction.targetName.isEmpty() ? hexText(instruction.targetVa) : instruction.targetName;
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const QStringList labels = {QStringLiteral("RVA"),
                                           QStringLiteral("VA"),
                                           QCoreApplication::translate("DisassemblyView", "偏移"),
                                           QCoreApplication::translate("DisassemblyView", "字节"),
                                           QCoreApplication::translate("DisassemblyView", "指令"),
                                           QCoreApplication::translate("DisassemblyView", "目标")};
        // A section past the six labels gets an empty string.
        return labels.value(section);
    }

private:
    // Not owned; it points at DisassemblyView's `code`.
    const Disassembly* code = nullptr;
};

DisassemblyView::DisassemblyView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("disassemblyView"));
    address = new QLineEdit(this);
    address->setObjectName(QStringLiteral("line_disasmRva"));
    address->setPlaceholderText(QStringLiteral("RVA"));
    auto* go = new QPushButton(tr("反汇编"), this);
    go->setObjectName(QStringLiteral("btn_disassemble"));
    backButton = new QPushButton(tr("后退"), this);
    backButton->setObjectName(QStringLiteral("btn_disasmBack"));
    backButton->setEnabled(false);
    where = new QLabel(this);
    // No parent is given, so the destructor deletes it.
    model = new DisassemblyModel;
    list = new QTableView(this);
    list->setObjectName(QStringLiteral("tableView_disassembly"));
    list->setModel(model);
    TreeView::setUpReadOnlyList(list);
    list->setWordWrap(false);
    fitColumns();

    const auto typed = [this] {
        const std::optional<quint64> rva = parseAddress(address->text());
        // An address wider than 32 bits is refused with the same status as text that does not
        // parse.
        if (!rva || *rva > 0xffffffffULL) {
            emit status(tr("不是16进制"));
            return;
        }
        disassembleAt(quint32(*rva));
    };
    connect(go, &QPushButton::clicked, this, typed);
    connect(address, &QLineEdit::returnPressed, this, typed);
    connect(backButton, &QPushButton::clicked, this, &DisassemblyView::back);
    connect(list, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        // The stop row has no instruction, so pressing it emits nothing.
        if (index.row() < code.instructions.size()) {
            const Instruction& instruction = code.instructions[index.row()];
            emit bytesPressed({instruction.offset, quint64(instruction.bytes.size())}, false);
        }
    });
    connect(list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { follow(index.row()); });

    auto* line = new QHBoxLayout;
    line->addWidget(address);
    line->addWidget(go);
    line->addWidget(backButton);
    line->addWidget(where, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(line);
    layout->addWidget(list, 1);
}

DisassemblyView::~DisassemblyView()
{
    // The table is detached first so it never reads a deleted model.
    list->setModel(nullptr);
    delete model;
}

QSize DisassemblyView::sizeHint() const
{
    // The width of 64 digit characters; the height comes from the layout.
    const int charWidth = list->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    return QSize(charWidth * 64, QWidget::sizeHint().height());
}

void DisassemblyView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitColumns();
}

void DisassemblyView::fitColumns()
{
    const QFontMetrics metrics(list->font());
    const int charWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    const int widths[] = {8, 12, 8, 20, 30}; // RVA, VA, offset, bytes, instruction; the target takes the rest
    for (int column = 0; column < int(std::size(widths)); ++column)
        list->setColumnWidth(column, (widths[column] + 2) * charWidth);
    list->verticalHeader()->setDefaultSectionSize(metrics.height() + 4);
}

void DisassemblyView::setImage(const PeImage* shown)
{
    // An image without file data is treated as no image.
    image = shown && shown->fileBuffer() ? shown : nullptr;
    history.clear();
    backButton->setEnabled(false);
    code = Disassembly();
    model->show(nullptr);
    where->clear();
    address->clear();
    // While hidden, decoding waits for showEvent.
    entryPending = image != nullptr;
    if (entryPending && isVisible())
        show(image->entryPoint());
}

void DisassemblyView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (entryPending && image)
        show(image->entryPoint());
}

void DisassemblyView::disassembleAt(quint32 rva)
{
    if (!image)
        return;
    // Back from the first address asked for leads to the entry point.
    history.append(entryPending ? image->entryPoint() : start);
    backButton->setEnabled(true);
    show(rva);
}

bool DisassemblyView::back()
{
    if (!image || history.isEmpty())
        return false;
    const quint32 previous = history.takeLast();
    // Back stays enabled only while there are addresses left to return to.
    backButton->setEnabled(!history.isEmpty());
    show(previous);
    return true;
}

void DisassemblyView::refresh()
{
    // With the entry point still pending, refresh does nothing and showEvent decodes it later.
    if (image && !entryPending)
        show(start);
}

void DisassemblyView::show(quint32 rva)
{
    // Callers check `image` before calling, because it is dereferenced here without a check.
    entryPending = false;
    start = rva;
    code = disassemble(*image, rva, instructionsShown);
    // The model points at `code` again, which was just replaced, and the reset redraws it.
    model->show(&code);
    address->setText(hexText(rva));
    where->setText(rva == image->entryPoint() ? tr("入口点") : QString());
}

bool DisassemblyView::follow(int row)
{
    if (!image || row < 0 || row >= code.instructions.size())
        return false;
    const Instruction& instruction = code.instructions[row];
    if (!instruction.hasTarget)
        return false;
    const quint64 base = image->imageBase();
    // A target below the image base, or more than 32 bits above it, has no RVA. Example: base
    // 0x400000 and target 0x401000 give RVA 0x1000.
    if (instruction.targetVa < base || instruction.targetVa - base > 0xffffffffULL) {
        emit status(tr("不在映像中"));
        return false;
    }
    const quint32 rva = quint32(instruction.targetVa - base);
    // A call through the import address table goes to the slot the loader
    // fills: its bytes are what there is to see in the file.
    if (instruction.targetName.contains(QLatin1Char('!'))) {
        const quint32 offset = image->rvaToFoa(rva);
        // The slot is 4 bytes wide in a 32-bit image and 8 bytes otherwise.
        const quint64 width = image->is32Bit() ? 4 : 8;
        if (!image->bytesAt(offset, width)) {
            emit status(tr("不在文件中"));
            return false;
        }
        // `reveal` is true here, so the hex view is shown as well; pressing an instruction passes
        // false.
        emit bytesPressed({offset, width}, true);
        emit status(tr("IAT: %1   RVA: %2   偏移: %3").arg(instruction.targetName, hexText(rva), hexText(offset)));
        return true;
    }
    // Following a target pushes the current address, so back returns to it.
    disassembleAt(rva);
    return true;
}
