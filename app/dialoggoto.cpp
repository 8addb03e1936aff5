/*
 * A "转到" dialog that turns a typed hexadecimal address of a chosen kind into a file offset in the
 * image given to setImage(). The go button runs go(), which parses the text and asks locate()
 * where the address falls; it either emits found() and closes, or writes the reason under the
 * field and stays open.
 */
#include "dialoggoto.h"

#include "addresslookup.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DialogGoto::DialogGoto(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("转到"));
    kind = new QComboBox(this);
    kind->setObjectName(QStringLiteral("combo_kind"));
    // Each item carries its AddressKind as an int, which go() casts back to tell locate() how to
    // read the value.
    kind->addItem(QStringLiteral("VA"), int(AddressKind::Va));
    kind->addItem(QStringLiteral("RVA"), int(AddressKind::Rva));
    kind->addItem(tr("文件偏移"), int(AddressKind::FileOffset));
    address = new QLineEdit(this);
    address->setObjectName(QStringLiteral("line_address"));
    address->setPlaceholderText(tr("16进制地址"));
    message = new QLabel(this);
    message->setObjectName(QStringLiteral("label_message"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* goButton = buttons->addButton(tr("转到"), QDialogButtonBox::AcceptRole);
    goButton->setObjectName(QStringLiteral("btn_go"));
    goButton->setDefault(true);
    buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &DialogGoto::go);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* line = new QHBoxLayout;
    line->addWidget(kind);
    line->addWidget(address, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addWidget(message);
    layout->addWidget(buttons);
}

void DialogGoto::setImage(const PeImage* shown)
{
    image = shown;
    // Clears a message left over from the previous image.
    message->clear();
}

void DialogGoto::go()
{
    const std::optional<quint64> value = parseAddress(address->text());
    if (!value) {
        message->setText(tr("不是16进制"));
        return;
    }
    // With no image set, locate() is not called and a default Location is tested instead.
    const Location where = image ? locate(*image, AddressKind(kind->currentData().toInt()), *value) : Location();
    if (!where.inFile) {
        message->setText(tr("不在文件中"));
        return;
    }
    message->clear();
    emit found(where.offset);
    accept();
}
