#pragma once

#include "disassembly.h"
#include "filerange.h"

#include <QVector>
#include <QWidget>

class DisassemblyModel;
class PeImage;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The code of the image from an RVA, the entry point unless asked for
// another: each instruction's RVA, VA, file offset, bytes and text, and
// the export or import a direct call or jump reaches. Double-clicking an
// instruction with a target follows it: into code of the file, or to the
// import address table slot of an import, whose bytes the hex view shows.
// Code past a section's raw data is not in the file and is never read.
class DisassemblyView : public QWidget {
    Q_OBJECT
public:
    static constexpr int instructionsShown = 2000;

    explicit DisassemblyView(QWidget* parent = nullptr);
    ~DisassemblyView() override;

    // Shows the code at `image`'s entry point (decoded once the view is in
    // sight), or nothing.
    void setImage(const PeImage* image);
    // Disassembles from `rva`; the address shown before is kept to go back to.
    void disassembleAt(quint32 rva);
    // The bytes changed: decode again from the same address.
    void refresh();
    // Back to the address shown before the last one followed; false when
    // there is none.
    bool back();

    quint32 startRva() const { return start; }
    const Disassembly& shown() const { return code; }
    QTableView* table() const { return list; }
    // Follows the target of the instruction in row `row`, as a double click
    // does; false when it has none to follow.
    bool follow(int row);

    // Wide enough for the columns up to the instruction's text.
    QSize sizeHint() const override;

signals:
    // The bytes of the instruction pressed, or of the slot followed, which
    // the hex view is to be shown for (`reveal`).
    void bytesPressed(const FileRange& range, bool reveal);
    void status(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void show(quint32 rva);
    // Column widths and row height from the font: measuring two thousand
    // rows to size the columns would cost more than decoding them.
    void fitColumns();

    const PeImage* image = nullptr;
    quint32 start = 0;
    // An image given while out of sight is decoded when first shown.
    bool entryPending = false;
    QVector<quint32> history;
    Disassembly code;
    DisassemblyModel* model = nullptr;
    QLineEdit* address = nullptr;
    QPushButton* backButton = nullptr;
    QLabel* where = nullptr;
    QTableView* list = nullptr;
};
