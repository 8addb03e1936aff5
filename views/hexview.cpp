/*
 * Draws and edits the raw file bytes of a PeImage a screen at a time, with selection, cursor
 * movement, nibble-wise hex typing and copying in several formats. setImage takes the image,
 * records a watch on its buffer and reads the section names. From then on live() gates every read,
 * draw and write, so a dead buffer shows nothing and refuses edits. A typed high nibble stays
 * pending until its low nibble, a cursor move, a click, a Tab, a copy or a focus loss commits it.
 * Each write goes through writeByte into the image. refreshBytes then redraws, and it rereads the
 * sections if the write touched the headers.
 */
#include "hexview.h"

#include "headerfields.h"
#include "peimage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cstring>

namespace {

// Light enough that the bytes stay readable over them, far enough apart that
// neighbouring sections differ.
const QColor sectionColours[] = {
    QColor(0xdd, 0xee, 0xff), QColor(0xe4, 0xf6, 0xdc), QColor(0xff, 0xee, 0xd6), QColor(0xf1, 0xe4, 0xfa),
    QColor(0xfa, 0xf6, 0xcf), QColor(0xdc, 0xf5, 0xf2), QColor(0xfb, 0xe1, 0xe6), QColor(0xe9, 0xe9, 0xe0),
};
// Band colour for rows that start inside the headers but in no section.
const QColor headerColour(0xee, 0xee, 0xee);

constexpr int bandChars = 9; // a section name is at most 8 bytes
// Blank characters between the offset and hex columns and between the hex and text columns.
constexpr int gapChars = 2;

// Only the low four bits count, so callers pass value >> 4 for the high digit and value itself for
// the low one.
char hexDigit(int value)
{
    return "0123456789abcdef"[value & 0xf];
}

// Printable ASCII, 0x20 through 0x7e; anything else shows as a dot in the text column.
bool isPrintable(quint8 byte)
{
    return byte >= 0x20 && byte < 0x7f;
}

} // namespace

// Metrics must be computed before anything is painted, because the geometry fields start with
// placeholder values.
HexView::HexView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("hexView"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    updateMetrics();

    // Each copy action carries its format in the lambda; the object name is what showMenu uses to
    // tell the actions apart.
    const auto addCopy = [this](const QString& text, const char* name, CopyFormat format) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, format] { copySelection(format); });
        menuActions << action;
    };
    addCopy(tr("复制为十六进制"), "action_copyHex", CopyFormat::Hex);
    addCopy(tr("复制为C数组"), "action_copyCArray", CopyFormat::CArray);
    addCopy(tr("复制为Base64"), "action_copyBase64", CopyFormat::Base64);
    // The menu is rebuilt from menuActions on every show, so this order is the menu's order.
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    menuActions << separator;
    auto* save = new QAction(tr("保存选中内容…"), this);
    save->setObjectName(QStringLiteral("action_saveSelection"));
    connect(save, &QAction::triggered, this, &HexView::saveSelectionRequested);
    menuActions << save;
    auto* range = new QAction(tr("选择范围…"), this);
    range->setObjectName(QStringLiteral("action_selectRange"));
    connect(range, &QAction::triggered, this, &HexView::selectRangeRequested);
    menuActions << range;
}

// Hex and Base64 return at once; only CArray falls through to the builder below.
QString HexView::formatBytes(const QByteArray& bytes, CopyFormat format)
{
    switch (format) {
    case CopyFormat::Hex:
        // Bytes separated by single spaces, lower case, e.g. 4d 5a 90.
        return QString::fromLatin1(bytes.toHex(' '));
    case CopyFormat::Base64:
        return QString::fromLatin1(bytes.toBase64());
    case CopyFormat::CArray:
        break;
    }
    // For three bytes 4d 5a 90 this builds the declaration, a newline with four spaces, then 0x4d,
    // 0x5a, 0x90 and a closing brace on its own line.
    QString text = QStringLiteral("unsigned char data[%1] = {").arg(bytes.size());
    // Roughly six characters per byte ("0x4d, ") plus five per line break, so the string rarely
    // grows while it is built.
    text.reserve(text.size() + bytes.size() * 6 + bytes.size() / bytesPerRow * 5 + 8);
    for (int i = 0; i < bytes.size(); ++i) {
        // Every sixteenth byte starts a new indented line; the others follow a single space.
        text += i % bytesPerRow == 0 ? QStringLiteral("\n    ") : QStringLiteral(" ");
        const quint8 byte = quint8(bytes[i]);
        text += QLatin1String("0x");
        text += QLatin1Char(hexDigit(byte >> 4));
        text += QLatin1Char(hexDigit(byte));
        // A comma after every byte but the last.
        if (i + 1 < bytes.size())
            text += QLatin1Char(',');
    }
    text += QLatin1String("\n};");
    return text;
}

QByteArray HexView::selectedBytes() const
{
    // bytesAt is asked only with a live image and a non-empty selection; a null answer gives an
    // empty array.
    const quint8* bytes = live() && selLength > 0 ? image->bytesAt(selStart, selLength) : nullptr;
    // QByteArray sizes are int, so a selection above INT_MAX also comes back empty.
    return bytes && selLength <= quint64(INT_MAX) ? QByteArray(reinterpret_cast<const char*>(bytes), int(selLength))
                                                  : QByteArray();
}

bool HexView::copySelection(CopyFormat format)
{
    // Commit first, so a half-typed byte is copied as it is drawn.
    commitPending();
    // Checked before any bytes are read, so a huge selection is never copied into memory.
    if (selLength > maxCopiedBytes) {
        emit notice(tr("选中了%1字节，超过可复制的%2字节；请用“保存选中内容…”").arg(selLength).arg(maxCopiedBytes));
        return false;
    }
    const QByteArray bytes = selectedBytes();
    if (bytes.isEmpty()) {
        emit notice(tr("没有选中内容"));
        return false;
    }
    QApplication::clipboard()->setText(formatBytes(bytes, format));
    return true;
}

void HexView::showMenu(const QPoint& globalPos)
{
    // The selection-based actions need bytes to act on; selecting a range needs only a non-empty
    // file.
    const bool selected = live() && selLength > 0;
    // Separators have nothing to enable.
    for (QAction* action : menuActions) {
        if (!action->isSeparator())
            action->setEnabled(action->objectName() == QLatin1String("action_selectRange") ? size() > 0 : selected);
    }
    // A stack menu: exec blocks until it closes, and the actions outlive it because the view owns
    // them.
    QMenu menu(this);
    menu.addActions(menuActions);
    menu.exec(globalPos);
}

void HexView::contextMenuEvent(QContextMenuEvent* event)
{
    showMenu(event->globalPos());
}

void HexView::setImage(PeImage* shown)
{
    image = shown;
    // The watch is taken only when the image has a file buffer; otherwise it stays default, and
    // live() then keeps the view empty.
    builtFrom = image && image->fileBuffer() ? image->watch() : BufferWatch();
    readSections();
    // A half-typed byte belongs to the old buffer and is dropped, not written.
    pending = false;
    const quint64 total = size();
    // With no bytes every position is zero; otherwise each position is cut to the new size and the
    // old place kept where it still fits.
    if (total == 0) {
        selStart = selLength = cursor = anchor = 0;
    } else {
        cursor = qMin(cursor, total - 1);
        anchor = qMin(anchor, total - 1);
        selStart = qMin(selStart, total - 1);
        // Cut after selStart, so selStart + selLength never passes the end.
        selLength = qMin(selLength, total - selStart);
    }
    updateScrollBar();
    viewport()->update();
}

void HexView::readSections()
{
    // Sections are read only while live; otherwise the map and names stay empty.
    sections = live() ? SectionMap(*image) : SectionMap();
    sectionNames.clear();
    // Entry 0 is empty and entry n holds header n - 1's name, so section numbers here count from 1
    // and 0 means none.
    sectionNames << QString();
    const int count = live() ? image->sectionCount() : 0;
    for (int i = 0; i < count; ++i) {
        const IMAGE_SECTION_HEADER* header = image->sectionHeader(i);
        // Named as the section page and the status label name it.
        sectionNames << (header ? decodeSectionName(*header) : QString());
    }
}

void HexView::refreshBytes(quint64 offset, quint64 length)
{
    // A write into the headers or the section table may move what the band
    // names; elsewhere only the bytes drawn change.
    if (live()) {
        // Each IMAGE_SECTION_HEADER is 40 bytes; with the table at 0x178 and 3 sections, tableEnd
        // is 0x1f0.
        const quint64 tableStart = image->sectionTableOffset();
        const quint64 tableEnd = tableStart + quint64(image->sectionCount()) * sizeof(IMAGE_SECTION_HEADER);
        const quint64 end = offset + length;
        // An overlap test: a write touching any byte of the table, or any byte before
        // SizeOfHeaders, rereads the names and ranges.
        if (offset < image->sizeOfHeaders() || (offset < tableEnd && end > tableStart))
            readSections();
    }
    viewport()->update();
}

bool HexView::live() const
{
    // Every read and write in this class checks this first.
    return image && builtFrom.isLive();
}

quint64 HexView::size() const
{
    // A negative file size counts as empty.
    return live() ? quint64(qMax<qint64>(image->fileSize(), 0)) : 0;
}

quint64 HexView::rowCount() const
{
    // Rounded up: 33 bytes make 3 rows, the last holding one byte.
    return (size() + bytesPerRow - 1) / bytesPerRow;
}

int HexView::visibleRows() const
{
    // At least one row, so page steps and scrolling never work with zero.
    return qMax(1, viewport()->height() / rowHeight);
}

quint64 HexView::firstRow() const
{
    // The vertical scroll bar's value is the top row, never a pixel offset.
    return quint64(qMax(0, verticalScrollBar()->value()));
}

QString HexView::sectionLabel(int section) const
{
    return section > 0 && section < sectionNames.size() ? sectionNames[section] : QString();
}

QSize HexView::sizeHint() const
{
    // The width is the band, offsets and hex columns up to textX, then 16 text characters, one
    // spare, the scroll bar and both frame edges.
    const int frame = 2 * frameWidth();
    return QSize(textX + (bytesPerRow + 1) * charWidth + verticalScrollBar()->sizeHint().width() + frame,
                 8 * rowHeight + frame);
}

void HexView::updateMetrics()
{
    const QFontMetrics metrics(font());
    // Widths come from the digit zero and assume every character is that wide; both are at least 1
    // because later code divides by them.
    charWidth = qMax(1, metrics.horizontalAdvance(QLatin1Char('0')));
    rowHeight = qMax(1, metrics.height());
    bandWidth = bandChars * charWidth;
    offsetX = bandWidth + charWidth;
    // With 8-pixel characters the band ends at 72, offsets start at 80, hex at 160 and text at
    // 568.
    hexX = offsetX + (8 + gapChars) * charWidth;
    // Three characters a byte and one more between the two halves of a row.
    textX = hexX + (bytesPerRow * 3 + 1 + gapChars) * charWidth;
    updateScrollBar();
}

void HexView::updateScrollBar()
{
    // The vertical range ends where the last row reaches the bottom: 1000 rows with 40 visible
    // give a maximum of 960.
    const quint64 rows = rowCount();
    const int page = visibleRows();
    // A scroll bar counts in int: rows of 16 bytes reach 32 GiB, past any
    // PE file (their offsets are 32-bit).
    const quint64 last = rows > quint64(page) ? rows - quint64(page) : 0;
    verticalScrollBar()->setRange(0, int(qMin<quint64>(last, quint64(INT_MAX))));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(1);
    // The horizontal range is the whole layout width beyond the viewport, or 0 when everything
    // fits.
    const int width = textX + bytesPerRow * charWidth + charWidth;
    horizontalScrollBar()->setRange(0, qMax(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void HexView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void HexView::changeEvent(QEvent* event)
{
    // Metrics are recomputed before the base handles the event, so the repaint it triggers uses
    // the new font.
    if (event->type() == QEvent::FontChange)
        updateMetrics();
    QAbstractScrollArea::changeEvent(event);
}

void HexView::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    // Nothing is moved in pixels: paintEvent reads the top row from the scroll bar and the
    // horizontal offset from its translate.
    viewport()->update();
}

bool HexView::event(QEvent* event)
{
    // Tab moves between the hexadecimal and the text column, as in other hex
    // editors; Shift+Tab and Ctrl+Tab still leave the view.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            // Committed before switching, so the pending nibble is never shown in the other
            // column.
            commitPending();
            cursorArea = cursorArea == Area::Hex ? Area::Text : Area::Hex;
            viewport()->update();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void HexView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(viewport());
    // The view's own font, which the column metrics come from: the viewport
    // need not have taken it under the window's style sheet.
    painter.setFont(font());
    const QPalette& colours = palette();
    painter.fillRect(viewport()->rect(), colours.base());
    const quint64 total = size();
    if (total == 0)
        return;
    // Horizontal scrolling shifts everything drawn; vertical scrolling only changes which rows are
    // drawn.
    painter.translate(-horizontalScrollBar()->value(), 0);

    const quint64 first = firstRow();
    // One extra row covers a row cut off at the bottom edge.
    const int rows = visibleRows() + 1;
    const int ascent = QFontMetrics(font()).ascent();
    // SizeOfHeaders is cut to the file, so a header value larger than the file cannot stretch the
    // grey band past the end.
    const quint64 headerEnd = qMin<quint64>(image->sizeOfHeaders(), total);
    // Offsets get ten digits only for a file past 4 GiB, eight otherwise.
    const bool wideOffsets = total > 0xffffffffULL;
    // Starts at -1 so the first row always counts as a change; the i == 0 test below covers the
    // same case.
    int lastLabelledSection = -1;

    for (int i = 0; i < rows; ++i) {
        const quint64 row = first + quint64(i);
        const quint64 rowStart = row * bytesPerRow;
        if (rowStart >= total)
            break;
        const int count = int(qMin<quint64>(bytesPerRow, total - rowStart));
        const quint8* bytes = image->bytesAt(rowStart, quint64(count));
        if (!bytes)
            break;
        const int y = i * rowHeight;
        const int baseline = y + ascent;

        // The band: the colour and the name of the section the row starts
        // in, the name again where a section starts or at the top.
        const int section = sections.sectionAt(rowStart);
        // Bytes before SizeOfHeaders that lie in no section are painted as headers; bytes in no
        // section after it get the plain base colour.
        const bool inHeaders = section == 0 && rowStart < headerEnd;
        // Colours repeat every eight sections: section 9 shares section 1's colour.
        const QColor band = inHeaders     ? headerColour
                            : section > 0 ? sectionColours[(section - 1) % int(std::size(sectionColours))]
                                          : colours.base().color();
        painter.fillRect(0, y, bandWidth, rowHeight, band);
        const int labelKey = inHeaders ? 0 : section;
        // The name is drawn on the top row and wherever the band's section changes. A section
        // running through forty rows is named once, or again at the top after a scroll.
        if ((i == 0 || labelKey != lastLabelledSection) && (inHeaders || section > 0)) {
            painter.setPen(colours.text().color());
            painter.drawText(charWidth / 2, baseline, inHeaders ? tr("头部") : sectionLabel(section));
        }
        // Headers use key 0 here, the same as rows in no section, so a header band followed by
        // unsectioned bytes is not named twice.
        lastLabelledSection = labelKey;

        painter.setPen(colours.text().color());
        painter.drawText(
            offsetX, baseline,
            QString::asprintf(wideOffsets ? "%010llx" : "%08llx", static_cast<unsigned long long>(rowStart)));

        // Backgrounds first: each byte's section tint, or the selection.
        // The text then goes in as few strings as the selection allows:
        // laying text out is what a paint costs, not the bytes.
        const auto hexColumn = [this](int j) { return hexX + (j * 3 + (j >= bytesPerRow / 2 ? 1 : 0)) * charWidth; };
        // Half-open test: offset - selStart < selLength avoids adding selStart + selLength.
        const auto isSelected = [&](int j) {
            const quint64 offset = rowStart + quint64(j);
            return selLength > 0 && offset >= selStart && offset - selStart < selLength;
        };
        // Sized for a full row of three characters per byte plus one, though only 3 * count are
        // filled.
        char hexText[bytesPerRow * 3 + 1];
        char plainText[bytesPerRow];
        for (int j = 0; j < count; ++j) {
            const quint64 offset = rowStart + quint64(j);
            const int hx = hexColumn(j);
            const int tx = textX + j * charWidth;
            if (isSelected(j)) {
                painter.fillRect(hx, y, 2 * charWidth, rowHeight, colours.highlight());
                painter.fillRect(tx, y, charWidth, rowHeight, colours.highlight());
            } else if (const int byteSection = sections.sectionAt(offset); byteSection > 0) {
                const QColor tint = sectionColours[(byteSection - 1) % int(std::size(sectionColours))];
                painter.fillRect(hx, y, 2 * charWidth, rowHeight, tint);
                painter.fillRect(tx, y, charWidth, rowHeight, tint);
            }
            quint8 value = bytes[j];
            // A pending byte shows its typed high digit over its current low digit, just as
            // commitPending would write it.
            if (pending && offset == cursor)
                value = quint8((pendingValue & 0xf0) | (value & 0x0f));
            hexText[3 * j] = hexDigit(value >> 4);
            hexText[3 * j + 1] = hexDigit(value);
            hexText[3 * j + 2] = ' ';
            // The text column shows the same value, so a pending byte reads there as it will be
            // written.
            plainText[j] = isPrintable(value) ? char(value) : '.';
        }
        // Runs of bytes alike in selection, each drawn as one string per column.
        for (int j = 0; j < count;) {
            const bool selected = isSelected(j);
            int end = j + 1;
            // A run also ends at byte 8, because the hex column has an extra space there that one
            // string cannot contain.
            while (end < count && isSelected(end) == selected && end != bytesPerRow / 2)
                ++end;
            painter.setPen(selected ? colours.highlightedText().color() : colours.text().color());
            // Three characters a byte minus the trailing space: a run of eight bytes is 23
            // characters.
            painter.drawText(hexColumn(j), baseline, QString::fromLatin1(hexText + 3 * j, 3 * (end - j) - 1));
            painter.drawText(textX + j * charWidth, baseline, QString::fromLatin1(plainText + j, end - j));
            j = end;
        }
        // The cursor box is drawn only with keyboard focus and only on the row that holds it.
        if (hasFocus() && cursor >= rowStart && cursor - rowStart < quint64(count)) {
            const int j = int(cursor - rowStart);
            // Red marks a byte whose high digit has been typed and whose low digit is still
            // awaited.
            painter.setPen(pending ? Qt::red : colours.text().color());
            if (cursorArea == Area::Hex)
                painter.drawRect(hexColumn(j) - 1, y, 2 * charWidth + 1, rowHeight - 1);
            else
                painter.drawRect(textX + j * charWidth - 1, y, charWidth + 1, rowHeight - 1);
        }
    }
}

HexView::Hit HexView::hitAt(const QPoint& point) const
{
    Hit hit;
    const quint64 total = size();
    // An empty hit, with onByte false, means the press or drag is ignored.
    if (total == 0 || point.y() < 0)
        return hit;
    const int x = point.x() + horizontalScrollBar()->value();
    const quint64 row = firstRow() + quint64(point.y() / rowHeight);
    int column = -1;
    // The hex area ends at textX less the gap, so the gap belongs to neither column.
    if (x >= hexX && x < textX - gapChars * charWidth) {
        int cell = (x - hexX) / charWidth;
        // Cell 24 is the middle space: it becomes 23, byte 7, while cell 25 becomes 24, byte 8.
        if (cell >= bytesPerRow / 2 * 3)
            cell -= 1; // the space between the two halves
        // Bounded because the last cells before the gap would otherwise divide to byte 16.
        column = qBound(0, cell / 3, bytesPerRow - 1);
        hit.area = Area::Hex;
    } else if (x >= textX && x < textX + bytesPerRow * charWidth) {
        column = (x - textX) / charWidth;
        hit.area = Area::Text;
    }
    if (column < 0)
        return hit;
    // A hit past the last byte, on a partial last row or below it, returns no byte.
    const quint64 offset = row * bytesPerRow + quint64(column);
    if (offset >= total)
        return hit;
    hit.onByte = true;
    hit.offset = offset;
    return hit;
}

void HexView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const Hit hit = hitAt(event->pos());
    if (!hit.onByte)
        return;
    commitPending();
    cursorArea = hit.area;
    cursor = hit.offset;
    // Without Shift the anchor moves too, so a click selects just that byte; with Shift the range
    // runs from the old anchor.
    if (!(event->modifiers() & Qt::ShiftModifier))
        anchor = cursor;
    selStart = qMin(anchor, cursor);
    // Inclusive at both ends, so the selection is never empty after a click.
    selLength = qMax(anchor, cursor) - selStart + 1;
    viewport()->update();
    emit bytePressed(cursor);
}

void HexView::mouseMoveEvent(QMouseEvent* event)
{
    // Only a drag with the left button held extends; the anchor stays where the press put it.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const Hit hit = hitAt(event->pos());
    if (!hit.onByte)
        return;
    cursor = hit.offset;
    selStart = qMin(anchor, cursor);
    selLength = qMax(anchor, cursor) - selStart + 1;
    viewport()->update();
}

bool HexView::select(quint64 offset, quint64 length)
{
    const quint64 total = size();
    if (offset >= total)
        return false;
    commitPending();
    selStart = offset;
    // A zero length still selects one byte, and the length is cut at the end of the file.
    selLength = qMin(qMax<quint64>(length, 1), total - offset);
    anchor = cursor = offset;
    // Out of sight, the range is brought to a third of the way down, with
    // what precedes it above; a range taller than the view shows its start.
    const quint64 row = selStart / bytesPerRow;
    const quint64 lastRow = (selStart + selLength - 1) / bytesPerRow;
    const quint64 top = firstRow();
    if (row < top || lastRow >= top + quint64(visibleRows())) {
        // With 30 visible rows a range out of sight starting at row 500 scrolls the top to row
        // 490.
        const quint64 above = quint64(visibleRows() / 3);
        // Clamped to int because the scroll bar counts in int.
        verticalScrollBar()->setValue(int(qMin<quint64>(row > above ? row - above : 0, INT_MAX)));
    }
    viewport()->update();
    return true;
}

void HexView::ensureVisible(quint64 offset)
{
    const quint64 row = offset / bytesPerRow;
    const quint64 first = firstRow();
    const int page = visibleRows();
    // Scrolls the least needed: up puts the row at the top, down puts it on the last visible line.
    if (row < first)
        verticalScrollBar()->setValue(int(qMin<quint64>(row, INT_MAX)));
    else if (row >= first + quint64(page))
        verticalScrollBar()->setValue(int(qMin<quint64>(row - quint64(page) + 1, INT_MAX)));
}

void HexView::moveCursor(qint64 delta, bool extend)
{
    const quint64 total = size();
    if (total == 0)
        return;
    commitPending();
    // Clamped to the file, so Up on the first row lands on byte 0 and Ctrl+End on the last byte.
    const qint64 target = qBound<qint64>(0, qint64(cursor) + delta, qint64(total - 1));
    cursor = quint64(target);
    if (!extend)
        anchor = cursor;
    selStart = qMin(anchor, cursor);
    selLength = qMax(anchor, cursor) - selStart + 1;
    ensureVisible(cursor);
    viewport()->update();
    // Emitted on every move, extended or not.
    emit bytePressed(cursor);
}

void HexView::keyPressEvent(QKeyEvent* event)
{
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    // Row and page steps in bytes: with 30 visible rows, Page Down moves 480 bytes.
    const qint64 row = bytesPerRow;
    const qint64 page = qint64(visibleRows()) * row;
    switch (event->key()) {
    case Qt::Key_Left:
        return moveCursor(-1, extend);
    case Qt::Key_Right:
        return moveCursor(1, extend);
    case Qt::Key_Up:
        return moveCursor(-row, extend);
    case Qt::Key_Down:
        return moveCursor(row, extend);
    case Qt::Key_PageUp:
        return moveCursor(-page, extend);
    case Qt::Key_PageDown:
        return moveCursor(page, extend);
    case Qt::Key_Home:
        // Home goes to the start of the row, Ctrl+Home to byte 0.
        return moveCursor(event->modifiers() & Qt::ControlModifier ? -qint64(cursor) : -qint64(cursor % row), extend);
    case Qt::Key_End:
        // End adds 15 - cursor % 16, reaching the row's last column, cut to the last byte on a
        // short final row.
        return moveCursor(event->modifiers() & Qt::ControlModifier ? qint64(size()) : row - 1 - qint64(cursor % row),
                          extend);
    default:
        break;
    }
    // Ctrl+C copies as hex, the same as the menu's first action.
    if (event->matches(QKeySequence::Copy)) {
        copySelection(CopyFormat::Hex);
        return;
    }
    const QString text = event->text();
    // Control and Alt combinations and multi-character input are left to the base class; they are
    // never typed into bytes.
    if (text.size() != 1 || size() == 0 || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return QAbstractScrollArea::keyPressEvent(event);
    const QChar typed = text.at(0);
    if (cursorArea == Area::Text) {
        // The text column takes only printable ASCII, one byte per key.
        if (typed.unicode() < 0x20 || typed.unicode() >= 0x7f)
            return;
        if (writeByte(cursor, quint8(typed.unicode())))
            moveCursor(1, false);
        return;
    }
    bool isDigit = false;
    // One hex digit; any other character is ignored without committing the pending digit.
    const int digit = QString(typed).toInt(&isDigit, 16);
    if (!isDigit)
        return;
    // Checked before anything is pending, so no digit waits on a byte that cannot be read.
    const quint8* current = image->bytesAt(cursor, 1);
    if (!current)
        return;
    // The first digit is only held and drawn; nothing is written yet.
    if (!pending) {
        pending = true;
        pendingValue = quint8(digit << 4);
        viewport()->update();
        return;
    }
    pending = false;
    // A refused write leaves the cursor in place and repaints without the pending mark.
    if (writeByte(cursor, quint8(pendingValue | digit)))
        moveCursor(1, false);
    else
        viewport()->update();
}

void HexView::focusOutEvent(QFocusEvent* event)
{
    // Committed before focus goes, so a half-typed byte is written rather than left showing.
    commitPending();
    QAbstractScrollArea::focusOutEvent(event);
}

void HexView::commitPending()
{
    if (!pending)
        return;
    pending = false;
    // The low digit comes from the byte as it is now, keeping its original low half.
    const quint8* current = live() ? image->bytesAt(cursor, 1) : nullptr;
    // A byte that can no longer be read is dropped without a write.
    if (current)
        writeByte(cursor, quint8((pendingValue & 0xf0) | (*current & 0x0f)));
    viewport()->update();
}

bool HexView::writeByte(quint64 offset, quint8 value)
{
    if (!live()) {
        emit editRefused(tr("数据已失效，请刷新后再试"));
        return false;
    }
    const quint8* current = image->bytesAt(offset, 1);
    if (!current)
        return false;
    // An unchanged value writes nothing and still counts as success, so the caller moves on.
    if (*current == value)
        return true;
    const QByteArray bytes(1, char(value));
    // The label names the byte by its hex offset for the image's write.
    if (!image->writeBytes(offset, bytes, tr("字节 %1").arg(offset, 0, 16))) {
        emit editRefused(tr("超出文件范围"));
        return false;
    }
    return true;
}
