#include "dialogfind.h"

#include "bytesearch.h"
#include "peimage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
enum Kind { Hex, Ascii, Utf16 };
}

DialogFind::DialogFind(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("查找"));
    kind = new QComboBox(this);
    kind->setObjectName(QStringLiteral("combo_kind"));
    kind->addItem(tr("十六进制"), Hex);
    kind->addItem(QStringLiteral("ASCII"), Ascii);
    kind->addItem(QStringLiteral("UTF-16"), Utf16);
    pattern = new QLineEdit(this);
    pattern->setObjectName(QStringLiteral("line_pattern"));
    pattern->setPlaceholderText(QStringLiteral("4D 5A ?? 00"));
    message = new QLabel(this);
    message->setObjectName(QStringLiteral("label_message"));
    auto* next = new QPushButton(tr("查找下一个"), this);
    next->setObjectName(QStringLiteral("btn_next"));
    next->setDefault(true);
    auto* previous = new QPushButton(tr("查找上一个"), this);
    previous->setObjectName(QStringLiteral("btn_previous"));
    connect(next, &QPushButton::clicked, this, [this] { find(true); });
    connect(previous, &QPushButton::clicked, this, [this] { find(false); });

    auto* line = new QHBoxLayout;
    line->addWidget(kind);
    line->addWidget(pattern, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(message, 1);
    buttons->addWidget(previous);
    buttons->addWidget(next);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addLayout(buttons);
}

void DialogFind::setImage(const PeImage* shown)
{
    image = shown;
    lastFound = -1;
    message->clear();
}

bool DialogFind::find(bool forward)
{
    if (!image || !image->fileBuffer()) {
        message->clear();
        return false;
    }
    QString error;
    std::optional<BytePattern> wanted;
    switch (kind->currentData().toInt()) {
    case Ascii:
        wanted = asciiPattern(pattern->text(), &error);
        break;
    case Utf16:
        wanted = utf16Pattern(pattern->text(), &error);
        break;
    default:
        wanted = hexPattern(pattern->text(), &error);
        break;
    }
    if (!wanted) {
        message->setText(error);
        return false;
    }
    // From the hex view's cursor; the match last shown there is passed over.
    const qint64 position = cursorOf ? qint64(cursorOf()) : 0;
    const qint64 start = position + (position == lastFound ? 1 : 0);
    const qint64 at = forward ? findForward(*image, *wanted, start) : findBackward(*image, *wanted, position);
    const qint64 count = countMatches(*image, *wanted);
    if (at < 0) {
        message->setText(count ? tr("共%1处匹配，%2没有了").arg(count).arg(forward ? tr("后面") : tr("前面"))
                               : tr("未找到"));
        return false;
    }
    message->setText(tr("共%1处匹配").arg(count));
    lastFound = at;
    emit found(quint64(at), quint64(wanted->bytes.size()));
    return true;
}
