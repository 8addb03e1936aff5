#pragma once

#include "fieldrow.h"

#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVector>

#include "bufferwatch.h"
#include "filerangerole.h"
#include "valuetext.h"

class PeImage;
class QAbstractItemModel;
class QAbstractItemView;
class QClipboard;
class QLabel;
class QMenu;
class QStandardItem;
class QTableView;

// Base of every structure page: turns a list of field rows into a
// name/value/note model, reports a pressed field's size and file offset in the
// main window's status label, hands validated edits to the image's one write
// and copies a cell's text.
//
// Every page is rebuilt by the same steps (rebuild()); a page chooses only
// how its rows and model are made and whether edits and presses reach it.
//
// Rows point into the image buffer, read only. A view remembers which buffer
// its rows were built from; once that buffer has been replaced or freed, it
// refuses to touch the rows until it is rebuilt.
class TreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TreeView(QWidget* parent = nullptr);
    ~TreeView() override;

    void setImage(PeImage* image, QLabel* statusLabel);

    virtual void clearData();
    // clearData, buildRows, buildModel, setModel, the connections the page
    // takes (each made once), afterRebuild.
    virtual void rebuild();
    // A rebuild that keeps where the user was: the scroll position, the
    // current cell, the expanded rows and the list shown beside the page,
    // wherever those rows still exist.
    void refresh();
    virtual void connectDataChanged(QObject* model);
    virtual void connectPressed();
    virtual void connectContextMenu();
    virtual FieldRowList* buildRows() = 0;
    // The model shown; long lists return a model that reads the walk on
    // demand, the field pages an item model.
    virtual QAbstractItemModel* buildModel(FieldRowList* rows);
    // The name/value/note model of field rows, built in one go.
    static QStandardItemModel* fieldModel(const FieldRowList* rows);

    // The list a page shows beside its tree, when it has one; pages without
    // one ignore it.
    virtual void setCompanionView(QAbstractItemView* view);

    // The display switches, shared by every page and list (valueStyle()).
    static void setShowPrefix(bool on);
    static void setShowFullBytes(bool on);
    static void setShowDecimal(bool on);

    // The settings a companion table of a page takes: no focus, mouse
    // tracking, alternating rows, stretched unhighlighted header, custom menu.
    static void setUpCompanionTable(QTableView* table);
    // A list of the window's own (strings, instructions): whole rows
    // selected, nothing edited, no row numbers, the last column stretched.
    static void setUpReadOnlyList(QTableView* table);
    // A cell no edit reaches, with `statusTip` for the status bar.
    static QStandardItem* readOnlyItem(const QString& text, const QString& statusTip = QString());
    // The three cells of a notice (a table missing, a list cut short): its
    // text and two empty cells, none of them editable. A row of the text
    // alone would leave the model's empty cells open to typing that
    // writes nothing.
    static QList<QStandardItem*> noticeCells(const QString& text);
    // The three cells of a field row placed under another row: name and
    // note read only, the note also as the status tip of name and value, the
    // value editable when `editable`, with the row's tool tip.
    static QList<QStandardItem*> fieldCells(const FieldRow& row, bool editable);
    // Deletes a model `view` may be showing. Qt points the view at its empty
    // model once the model is gone, but the view's headers keep the model's
    // sections until their delayed layout, which then divides by sections
    // that no longer exist: they are reset at once instead.
    static void deleteModel(QAbstractItemView* view, QAbstractItemModel* model);
    // Column count and horizontal header labels (edit role) of a list model.
    static void setHeaderLabels(QStandardItemModel* model, const QStringList& labels);

    // True while the rows still point into the image's live buffer.
    bool rowsAreLive() const;
    // The bytes of the file the row of `index` stands for: what its list
    // says under FileRangeRole, else its field's bytes. False when it stands
    // for none, or its rows no longer point into the live buffer.
    bool fileRange(const QModelIndex& index, FileRange* range) const;
    // The text a cell's editor opens with when it differs from the cell's:
    // with the decimal display on, a numeric field opens in hexadecimal with
    // its "0x", the base an edit is read in. Null: the cell's own text.
    virtual QString editorText(const QModelIndex& index) const;
    // Whether a refresh leaves this page as it is while its rows are live.
    virtual bool keptAcrossRefresh() const { return false; }

signals:
    // The user asked for the code at `rva` ("反汇编" in a row's menu).
    void disassembleRequested(quint32 rva);

public slots:
    virtual void showLabel(QModelIndex index);
    virtual void ChangeData(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles);
    virtual void onShowMenu(QPoint pos);
    virtual void slotCopy();

protected:
    // The RVA of the code the row of `index` names, for "反汇编" in its
    // menu; none unless a page says so.
    virtual bool codeRvaAt(const QModelIndex& index, quint32* rva) const
    {
        Q_UNUSED(index);
        Q_UNUSED(rva);
        return false;
    }
    // "反汇编" in `menu`, asking for the code at `rva`.
    void addDisassembleAction(QMenu& menu, quint32 rva);
    // The RVA of `va` when it lies inside the image.
    bool rvaOfVa(quint64 va, quint32* rva) const;

    // The row whose list the companion view shows (-1: none), and showing it
    // again after a refresh; pages without a companion keep the defaults.
    virtual int companionRow() const { return -1; }
    virtual void refillCompanion(int row) { Q_UNUSED(row); }

    // What the page takes of the rebuild steps: committed edits of the model
    // (writes back), presses (label, companion list).
    virtual bool writesBack() const { return true; }
    virtual bool reportsPresses() const { return true; }
    // Last step of a rebuild: what the page sets up once its model is shown.
    virtual void afterRebuild() {}

    // The field row an index stands for: row index.row() of `rows` for a
    // top-level index, nothing for a child (a view with child rows of its own
    // answers for them). A child never reaches the top-level field that happens
    // to share its row number.
    virtual FieldRow* rowAt(const QModelIndex& index) const;
    // Takes note of the buffer the next rows are built from. Every clearData
    // calls it, and every rebuild starts with clearData.
    void watchCurrentBuffer();
    // Shows the refusal for a stale view in the status label.
    void reportStale();
    void setStatus(const QString& text);
    // The hexadecimal check, the width check and the little-endian write of
    // one edited value cell, with their status texts.
    void writeEditedValue(const QModelIndex& index, FieldRow* row);
    // Writes `bytes` over the row's field through the image; false when the
    // row no longer lies wholly inside the buffer.
    bool writeRow(const FieldRow* row, const QByteArray& bytes);

    QClipboard* clipboard = nullptr;
    PeImage* image = nullptr;
    QLabel* statusLabel = nullptr;
    FieldRowList* rows = nullptr;
    QAbstractItemModel* model = nullptr;

private:
    void fitFieldColumns();

    BufferWatch builtFrom;
};
