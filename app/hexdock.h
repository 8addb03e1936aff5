#pragma once

#include "filerange.h"

#include <QDockWidget>
#include <QString>

class DialogRange;
class HexView;
class PeImage;

// The hex view docked beside the pages ("十六进制"): the window feeds it the
// image shown and what changed, and asks it to show a row's bytes. Where it
// is docked, its size and whether it is shown are the window's saved state.
class HexDock : public QDockWidget {
    Q_OBJECT
public:
    explicit HexDock(QWidget* parent = nullptr);

    HexView* view() const { return hex; }

    // The image shown, or none (before it is freed).
    void setImage(PeImage* image);
    // A write, its undo or redo changed `length` bytes at `offset`.
    void refreshBytes(quint64 offset, quint64 length);
    // A structural edit, its undo or redo: the buffer was replaced.
    void refreshStructure();

    // Selects `range` and scrolls to it; false when it lies past the file.
    // Whether the dock is shown stays as the user left it.
    bool showRange(const FileRange& range);

    // The status text for the byte at `offset`: its offset, RVA, VA,
    // section and the header field it belongs to, when one is known.
    static QString describeByte(const PeImage& image, quint64 offset);

    // The hex view's "保存选中内容…": the selected bytes to a file the user
    // chooses, never the opened one.
    void saveSelection();
    // The hex view's "选择范围…": a dialog for offsets, left open for another
    // range when one is refused.
    void selectRange();

signals:
    // Text for the window's status label.
    void status(const QString& text);

private:
    HexView* hex = nullptr;
    PeImage* image = nullptr;
    DialogRange* rangeDialog = nullptr;
};
