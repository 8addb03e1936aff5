#pragma once

#include "bufferwatch.h"
#include "sectionmap.h"

#include <QAbstractScrollArea>
#include <QStringList>

class PeImage;
class QAction;

// The whole file as rows of 16 bytes: offset, hexadecimal bytes, text, and
// a band naming and colouring the section each byte's raw data belongs to.
//
// Only the rows on screen are read and drawn, so a file of hundreds of MiB
// scrolls as a small one does. Edits overwrite bytes in place (nothing is
// inserted: that would move every offset of the file) and go through the
// image's one write, which makes them undoable and refreshes the pages.
class HexView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int bytesPerRow = 16;
    // The most bytes copied as text: 4 MiB is some 26 million characters as
    // a C array, as much as a clipboard and an editor take in comfort; more
    // is saved to a file instead.
    static constexpr quint64 maxCopiedBytes = 4 << 20;

    // How the context menu copies the selection.
    enum class CopyFormat {
        Hex,    // "4d 5a 90", as Ctrl+C copies it
        CArray, // an unsigned char array, 16 bytes a line
        Base64, // one line, padded
    };
    static QString formatBytes(const QByteArray& bytes, CopyFormat format);

    explicit HexView(QWidget* parent = nullptr);

    // Shows `image` from its first byte, or nothing. Called again after a
    // structural edit: the buffer and the sections may have changed.
    void setImage(PeImage* image);
    // `length` bytes at `offset` changed in place (a write, its undo or
    // redo): draw them again.
    void refreshBytes(quint64 offset, quint64 length);

    // Selects `length` bytes at `offset` (cut to the file), puts the cursor
    // on the first and scrolls them into sight; false past the end.
    bool select(quint64 offset, quint64 length);
    quint64 selectionStart() const { return selStart; }
    quint64 selectionLength() const { return selLength; }
    quint64 cursorOffset() const { return cursor; }
    // The first row drawn at the top.
    quint64 firstRow() const;

    // The selected bytes as the image holds them; empty with nothing
    // selected or the image gone.
    QByteArray selectedBytes() const;
    // Puts the selection on the clipboard in `format`; false (and said
    // through notice()) with nothing selected or more than maxCopiedBytes.
    bool copySelection(CopyFormat format);

    // The context menu at `globalPos`: the copy formats, saving the
    // selection, selecting a range.
    void showMenu(const QPoint& globalPos);

    // What the band shows for each section number (0: no section).
    QString sectionLabel(int section) const;

    // A whole row across, eight rows down.
    QSize sizeHint() const override;

signals:
    // The user pressed or moved the cursor to the byte at `offset`.
    void bytePressed(quint64 offset);
    // A write could not be made: `reason` for the status label.
    void editRefused(const QString& reason);
    // Something else the status label should say.
    void notice(const QString& text);
    // The menu's "保存选中内容…" and "选择范围…": the window asks for a file or
    // a range.
    void saveSelectionRequested();
    void selectRangeRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class Area { Hex, Text };
    struct Hit {
        bool onByte = false;
        quint64 offset = 0;
        Area area = Area::Hex;
    };

    quint64 size() const;
    quint64 rowCount() const;
    int visibleRows() const;
    void updateScrollBar();
    void updateMetrics();
    void ensureVisible(quint64 offset);
    void moveCursor(qint64 delta, bool extend);
    Hit hitAt(const QPoint& point) const;
    void commitPending();
    bool writeByte(quint64 offset, quint8 value);
    bool live() const;
    void readSections();

    PeImage* image = nullptr;
    BufferWatch builtFrom;
    QList<QAction*> menuActions;
    SectionMap sections;
    QStringList sectionNames; // by section number, 0 = headers/none

    quint64 selStart = 0;
    quint64 selLength = 0;
    quint64 anchor = 0;
    quint64 cursor = 0;
    Area cursorArea = Area::Hex;
    // A byte whose high half has been typed; written when its low half is.
    bool pending = false;
    quint8 pendingValue = 0;

    // Geometry in pixels, from the font.
    int charWidth = 8;
    int rowHeight = 16;
    int bandWidth = 0;
    int offsetX = 0;
    int hexX = 0;
    int textX = 0;
};
