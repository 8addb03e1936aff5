/*
 * A find dialog that searches the shown PE image for a pattern typed as hex bytes, ASCII or
 * UTF-16. typedPattern turns the combo choice and the text into a BytePattern, or shows the
 * builder's error; find searches from the hex view's cursor, asked through the cursorOf callback,
 * and emits found for the hex view to show the match. matchesText lists every match from offset 0,
 * and saveMatches writes that list to a chosen file. The image pointer and lastFound are shared by
 * all of them, and setImage resets both.
 */
#include "dialogfind.h"

#include "exportfile.h"
#include "headerfields.h"
#include "peimage.h"
#include "sectionmap.h"
#include "truncatedrow.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// These values are stored as each combo item's data and read back by typedPattern; any other value
// falls to the hex reading.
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
    auto* save = new QPushButton(tr("保存到文件…"), this);
    save->setObjectName(QStringLiteral("btn_save"));
    connect(save, &QPushButton::clicked, this, &DialogFind::saveMatches);

    auto* line = new QHBoxLayout;
    line->addWidget(kind);
    line->addWidget(pattern, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(message, 1);
    buttons->addWidget(save);
    buttons->addWidget(previous);
    buttons->addWidget(next);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addLayout(buttons);
}

void DialogFind::setImage(const PeImage* shown)
{
    image = shown;
    // Cleared so that a match at the same offset in a newly shown image is not passed over.
    lastFound = -1;
    message->clear();
}

bool DialogFind::find(bool forward)
{
    if (!image || !image->fileBuffer()) {
        message->clear();
        return false;
    }
    const std::optional<BytePattern> wanted = typedPattern();
    if (!wanted)
        return false;
    // From the hex view's cursor; the match last shown there is passed over.
    const qint64 position = cursorOf ? qint64(cursorOf()) : 0;
    // With the cursor at 0x40 and the last match shown at 0x40, a forward search starts at 0x41
    // and so finds the next match, not the same one again; a backward search always passes the
    // cursor position unchanged.
    const qint64 start = position + (position == lastFound ? 1 : 0);
    const qint64 at = forward ? findForward(*image, *wanted, start) : findBackward(*image, *wanted, position);
    // The count always covers the whole file, whatever the direction.
    const qint64 count = countMatches(*image, *wanted);
    if (at < 0) {
        // The message tells "no more in this direction" apart from "none in the file".
        message->setText(count ? tr("共%1处匹配，%2没有了").arg(count).arg(forward ? tr("后面") : tr("前面"))
                               : tr("未找到"));
        return false;
    }
    message->setText(tr("共%1处匹配").arg(count));
    lastFound = at;
    emit found(quint64(at), quint64(wanted->bytes.size()));
    return true;
}

std::optional<BytePattern> DialogFind::typedPattern()
{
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
    if (!wanted)
        message->setText(error);
    return wanted;
}

QString DialogFind::matchesText()
{
    if (!image || !image->fileBuffer()) {
        message->clear();
        return QString();
    }
    const std::optional<BytePattern> wanted = typedPattern();
    if (!wanted)
        return QString();
    const SectionMap sections(*image);
    QStringList names;
    for (int i = 0; i < image->sectionCount(); ++i) {
        const IMAGE_SECTION_HEADER* header = image->sectionHeader(i);
        names << (header ? decodeSectionName(*header) : QString());
    }
    const quint64 length = quint64(wanted->bytes.size());
    QString text;
    int listed = 0;
    qint64 at = findForward(*image, *wanted, 0);
    // Each search restarts one byte past the last match, so overlapping matches are listed too;
    // when the loop ends at the limit with at still non-negative, at least one more match is left
    // unlisted.
    for (; at >= 0 && listed < maxMatchesListed; at = findForward(*image, *wanted, at + 1), ++listed) {
        const quint8* bytes = image->bytesAt(quint64(at), length);
        const int section = sections.sectionAt(quint64(at));
        // If the bytes at the match cannot be read, the hex column is left empty; a section number
        // with no entry in names gives an empty section column.
        text += QString::number(at, 16) + QLatin1Char('\t') + names.value(section - 1) + QLatin1Char('\t') +
                QString::fromLatin1(
                    QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), bytes ? int(length) : 0).toHex(' ')) +
                QLatin1Char('\n');
    }
    // The truncation line appears only when a match exists beyond maxMatchesListed.
    if (at >= 0)
        text += truncatedRowText() + QLatin1Char('\n');
    if (listed == 0)
        message->setText(tr("未找到"));
    return text;
}

void DialogFind::saveMatches()
{
    const QString text = matchesText();
    if (text.isEmpty())
        return;
    // The opened file's path goes to both the chooser and the writer, so that the PE file itself
    // is never the file written.
    const QString opened = image->filePath();
    const QString path = ExportFile::choose(this, tr("保存到文件"), tr("文本文件 (*.txt);;所有文件 (*)"), opened);
    if (path.isEmpty() || !image)
        return;
    const QByteArray bytes = text.toUtf8();
    if (ExportFile::writeOrSay(this, path, bytes.constData(), bytes.size(), opened))
        message->setText(tr("已保存到 %1").arg(QDir::toNativeSeparators(path)));
}
