#pragma once

#include "bufferwatch.h"
#include "filerangerole.h"
#include "listreader.h"
#include "textlist.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPair>
#include <QStringList>

#include <memory>

class PeImage;

// One cell of a list written out (CellTable): its text and tips.
struct Cell {
    Cell() = default;
    Cell(QString text, QString statusTip = QString(), QString toolTip = QString())
        : text(std::move(text)), statusTip(std::move(statusTip)), toolTip(std::move(toolTip))
    {
    }

    QString text; // null: no cell there at all
    QString statusTip;
    QString toolTip;
};

// A model whose cells are written from what a walk found when a view asks
// for them, instead of being stored one item per cell: a list of 65,536
// functions costs its walk and a few bytes a row, and only the rows on screen
// are ever turned into text.
//
// It answers as an item model of the same cells would: the same texts, tips
// and edit flags, numbered rows in a vertical header, and a cell typed into
// keeps the typed text until the page is rebuilt (what becomes of the text is
// the page's business, through dataChanged).
//
// Cells are read from the image's buffer as it is now. Once that buffer has
// been replaced, the model shows nothing until the page builds a new one, so
// a paint between an edit and the refresh never reads a freed buffer.
class CellModel : public QAbstractItemModel {
    Q_OBJECT
public:
    CellModel(const PeImage* image, const QStringList& headers);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // True while the cells still come from the buffer the model was made on.
    bool isLive() const;

protected:
    // The text of the cell at `index`, which is valid and within the model's
    // rows; null where there is no cell at all.
    virtual QString cellText(const QModelIndex& index) const = 0;
    // Its tips, asked for only under their roles.
    virtual CellTips cellTips(const QModelIndex& index) const
    {
        Q_UNUSED(index);
        return {};
    }
    // The bytes of the file the row of `index` stands for, answered under
    // FileRangeRole; none unless a list says otherwise. Read only while the
    // model is live.
    virtual bool rangeOf(const QModelIndex& index, FileRange* range) const
    {
        Q_UNUSED(index);
        Q_UNUSED(range);
        return false;
    }
    // Whether a view may open an editor on it: as a fresh QStandardItem
    // unless a list says otherwise. Asked for every row a view measures, so
    // it reads nothing.
    virtual bool editable(const QModelIndex& index) const
    {
        Q_UNUSED(index);
        return true;
    }

    // Addresses and names of the list, through one reader made when a cell
    // first needs it: an empty list never sorts the section table.
    ListReader& reader() const;

    const PeImage* image = nullptr;
    QStringList headers;

private:
    using Key = QPair<quintptr, quint64>;
    static Key keyOf(const QModelIndex& index);

    BufferWatch builtFrom;
    QHash<Key, QString> typed;
    mutable std::unique_ptr<ListReader> listReader;
};

// The window's model of a plain-text list: a flat list of its rows under its
// labels, each cell's text, tips, edit flag and file range asked of the list
// when a view asks for them.
class ListModel : public CellModel {
    Q_OBJECT
public:
    explicit ListModel(std::unique_ptr<TextList> list);
    ~ListModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

    const TextList& list() const { return *textList; }

protected:
    QString cellText(const QModelIndex& index) const override;
    CellTips cellTips(const QModelIndex& index) const override;
    bool rangeOf(const QModelIndex& index, FileRange* range) const override;
    bool editable(const QModelIndex& index) const override;

private:
    const std::unique_ptr<TextList> textList;
    const int rows;
    const int columns;
};
