/*
 * Asks for a byte range of the open file as a start offset and either an inclusive end offset or a
 * length, all in hexadecimal. setFile() must come first: it stores the size that parse() checks
 * against and fills the fields from the selection. The select button runs choose(), which hands
 * the text to the static parse(); a valid range is emitted through chosen() and closes the dialog,
 * and a refused one leaves its reason in the message label. Switching the combo converts the
 * second field so the same range stays typed.
 */
#include "dialogrange.h"

#include "addresslookup.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString hexText(quint64 value)
{
    // Lower-case hex, e.g. 255 gives "0xff".
    return QStringLiteral("0x") + QString::number(value, 16);
}

} // namespace

DialogRange::DialogRange(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("选择范围"));
    start = new QLineEdit(this);
    start->setObjectName(QStringLiteral("line_start"));
    kind = new QComboBox(this);
    kind->setObjectName(QStringLiteral("combo_kind"));
    // The item data is the Kind value, so Kind(currentData().toInt()) converts straight back.
    kind->addItem(tr("结束偏移"), End);
    kind->addItem(tr("长度"), Length);
    value = new QLineEdit(this);
    value->setObjectName(QStringLiteral("line_value"));
    message = new QLabel(this);
    message->setObjectName(QStringLiteral("label_message"));
    message->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* selectButton = buttons->addButton(tr("选择"), QDialogButtonBox::AcceptRole);
    selectButton->setObjectName(QStringLiteral("btn_select"));
    selectButton->setDefault(true);
    buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &DialogRange::choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The value shown follows the kind chosen, for the range typed so far.
    connect(kind, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        const auto first = parseAddress(start->text());
        const auto other = parseAddress(value->text());
        if (!first || !other)
            return;
        // Start 0x10 and end 0x1f become length 0x10; an end below the start is left as typed.
        if (kind->currentData().toInt() == Length && *other >= *first)
            value->setText(hexText(*other - *first + 1));
        else if (kind->currentData().toInt() == End && *other > 0 && *other - 1 <= ~quint64(0) - *first)
            value->setText(hexText(*first + *other - 1));
    });

    auto* fields = new QFormLayout;
    fields->addRow(tr("起始偏移"), start);
    fields->addRow(kind, value);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(message);
    layout->addWidget(buttons);
}

void DialogRange::setFile(quint64 size, const FileRange& selected)
{
    fileSize = size;
    message->setText(tr("文件大小: %1").arg(hexText(size)));
    start->setText(hexText(selected.offset));
    // An empty selection is shown as one byte, e.g. offset 0x40 with length 0 fills end 0x40
    // rather than 0x3f.
    const quint64 length = qMax<quint64>(selected.length, 1);
    value->setText(hexText(kind->currentData().toInt() == Length ? length : selected.offset + length - 1));
}

std::optional<FileRange> DialogRange::parse(const QString& startText, const QString& endOrLength, Kind kind,
                                            quint64 fileSize, QString* reason)
{
    // Returns std::nullopt, so each refusal is a single return that also fills `reason` when the
    // caller passed one.
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    const std::optional<quint64> first = parseAddress(startText);
    if (!first)
        return refuse(tr("起始偏移不是16进制"));
    const std::optional<quint64> other = parseAddress(endOrLength);
    if (!other)
        return refuse(kind == Length ? tr("长度不是16进制") : tr("结束偏移不是16进制"));
    const QString size = hexText(fileSize);
    // With fileSize 0 every start is refused, so an empty file has no range.
    if (*first >= fileSize)
        return refuse(tr("起始偏移超出文件末尾(文件大小 %1)").arg(size));
    FileRange range;
    range.offset = *first;
    if (kind == Length) {
        if (*other == 0)
            return refuse(tr("长度不能为0"));
        // Compared as what is left, so that no sum wraps around.
        if (*other > fileSize - *first)
            return refuse(tr("范围超出文件末尾: %1 + %2 大于文件大小 %3").arg(hexText(*first), hexText(*other), size));
        // With size 0x100 and start 0xf0, lengths up to 0x10 get here; 0x11 was refused above.
        range.length = *other;
    } else {
        if (*other < *first)
            return refuse(tr("结束偏移小于起始偏移"));
        // The end is inclusive, so it must lie below fileSize: 0xff is the last end a 0x100-byte
        // file allows.
        if (*other >= fileSize)
            return refuse(tr("结束偏移超出文件末尾(最后一个字节在 %1)").arg(hexText(fileSize - 1)));
        range.length = *other - *first + 1;
    }
    return range;
}

void DialogRange::choose()
{
    QString reason;
    const std::optional<FileRange> range =
        parse(start->text(), value->text(), Kind(kind->currentData().toInt()), fileSize, &reason);
    if (!range) {
        message->setText(reason);
        return;
    }
    emit chosen(range->offset, range->length);
    accept();
}
