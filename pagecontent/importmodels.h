#pragma once

#include "cellmodel.h"
#include "fieldrow.h"
#include "importwalk.h"
#include "listreader.h"
#include "pagereport.h"
#include "textlist.h"

#include <QHash>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

// The run of import descriptors the import and IAT pages list, ending where
// both end it, so the two pages show the same DLLs; empty without an import
// directory.
ImportDescriptorWalk listedImportDescriptors(const PeImage& image);

// The import descriptors as a tree: one top-level row per DLL (its name),
// its five fields as children (name, value, note; the value editable). The
// field rows are made when a row is first shown or asked for, from the
// descriptor's place in the file.
class ImportDescriptorModel : public CellModel {
    Q_OBJECT
public:
    static constexpr int fieldsPerDescriptor = 5;

    ImportDescriptorModel(const PeImage* image, ImportDescriptorWalk walk);
    ~ImportDescriptorModel() override;

    int descriptorCount() const { return offsets.size(); }
    // Field `field` of descriptor `descriptor`, null outside the tree.
    FieldRow* fieldRow(int descriptor, int field) const;
    // The fields of descriptor `descriptor` made afresh and not kept (what
    // qvpe prints of each of 16,384 DLLs); the caller's to delete.
    FieldRowList* fieldRowsOf(int descriptor) const;
    // The same fields as report rows, written without a field row or a
    // formatted string between: the names and notes made once per page, the
    // numbers written digit by digit.
    // `name` is the DLL name the Name field's note gives, read by the
    // caller; without `ids` the rows have none.
    QVector<ReportRow> reportRowsOf(int descriptor, const QString& name, bool ids = true) const;
    // The DLL's name read afresh and not kept (each of 16,384 printed once).
    QString dllNameAt(int descriptor) const;
    // The thunks of descriptor `descriptor` as the file holds it now (an
    // edit of either thunk field since the tree was made moves the table to
    // where the file points); the caller's to delete, null outside the tree.
    class ThunkListModel* thunkModel(int descriptor) const;
    std::unique_ptr<class ThunkList> thunkList(int descriptor) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

protected:
    QString cellText(const QModelIndex& index) const override;
    CellTips cellTips(const QModelIndex& index) const override;
    bool editable(const QModelIndex& index) const override;
    bool rangeOf(const QModelIndex& index, FileRange* range) const override;

private:
    QVector<FieldRow*> makeRows(int descriptor) const;
    QString dllNameOf(int descriptor) const;

    const QVector<quint32> offsets; // file offset of each descriptor
    const bool truncated;
    mutable std::vector<std::unique_ptr<FieldRow>> rows; // fieldsPerDescriptor a descriptor
    // Names already read: a list reads each name once, however often it is painted.
    mutable QHash<int, QString> names;
    // The name and translated note of each field, and the last time stamp
    // written out.
    struct FieldText {
        const char* source = nullptr;
        const char* nameSource = nullptr;
        QString note;
        QString name;
    };
    mutable FieldText fieldTexts[fieldsPerDescriptor];
    // Where each field lies in a descriptor, its id after "Import[n]." and its
    // texts: taken from the first descriptor that lies whole in the file.
    struct FieldPlace {
        quint32 at = 0;
        int size = 0;
        QString idSuffix;
        QString name;
        QString note;
        bool stamp = false;
        bool isName = false;
    };
    mutable QVector<FieldPlace> places;
    mutable quint32 stampShown = 0;
    mutable std::optional<QString> stampText;
};

// The thunks of one DLL: both thunk RVAs, the value, and the hint and name
// of a by-name entry or the ordinal of a by-ordinal one.
class ThunkList : public TextList {
public:
    ThunkList(const PeImage* image, quint32 originalFirstThunk, quint32 firstThunk, ThunkWalk walk);

    int thunkCount() const { return walk.entries.size(); }

    int rowCount() const override { return walk.entries.size() + (walk.truncated ? 1 : 0); }
    bool appendText(int row, int column, QString& out) const override;
    int textWidth(int row, int column) const override;
    CellTips tips(int row, int column) const override;
    bool range(int row, FileRange* range) const override;
    // The row saying the list was cut is the list's own.
    bool editable(int row, int column) const override
    {
        Q_UNUSED(column);
        return row < walk.entries.size();
    }

private:
    const quint32 originalFirstThunk;
    const quint32 firstThunk;
    const quint64 firstThunkOffset;
    const ThunkWalk walk;
    const QVector<ImportNameSpan> names; // measured once, read when shown
};

class ThunkListModel : public ListModel {
    Q_OBJECT
public:
    ThunkListModel(const PeImage* image, quint32 originalFirstThunk, quint32 firstThunk, ThunkWalk walk);
    explicit ThunkListModel(std::unique_ptr<ThunkList> list);

    int thunkCount() const { return static_cast<const ThunkList&>(list()).thunkCount(); }
};

// Where each DLL's import address table lies: its name and FirstThunk.
class IatDescriptorList : public TextList {
public:
    IatDescriptorList(const PeImage* image, ImportDescriptorWalk walk);

    int descriptorCount() const { return offsets.size(); }
    // FirstThunk of descriptor `descriptor` as the file holds it now.
    quint32 firstThunk(int descriptor) const;
    // The entries of the table that FirstThunk points at now.
    std::unique_ptr<class IatEntryList> entryList(int descriptor) const;

    int rowCount() const override { return offsets.size() + (truncated ? 1 : 0); }
    QString text(int row, int column) const override;
    bool range(int row, FileRange* range) const override;
    bool editable(int row, int column) const override
    {
        Q_UNUSED(column);
        return row < offsets.size();
    }

private:
    const QVector<quint32> offsets;
    const bool truncated;
    mutable QHash<int, QString> names;
};

class IatDescriptorModel : public ListModel {
    Q_OBJECT
public:
    IatDescriptorModel(const PeImage* image, ImportDescriptorWalk walk);

    int descriptorCount() const { return descriptors().descriptorCount(); }
    quint32 firstThunk(int descriptor) const { return descriptors().firstThunk(descriptor); }
    // The entries of the table that FirstThunk points at now; the caller's
    // to delete.
    class IatEntryModel* entryModel(int descriptor) const;

private:
    const IatDescriptorList& descriptors() const { return static_cast<const IatDescriptorList&>(list()); }
};

// The entries of one import address table: RVA, file offset and value.
class IatEntryList : public TextList {
public:
    IatEntryList(const PeImage* image, quint32 firstThunk, ThunkWalk walk);

    int entryCount() const { return walk.entries.size(); }

    int rowCount() const override { return walk.entries.size() + (walk.truncated ? 1 : 0); }
    bool appendText(int row, int column, QString& out) const override;
    bool range(int row, FileRange* range) const override;
    bool editable(int row, int column) const override
    {
        Q_UNUSED(column);
        return row < walk.entries.size();
    }

private:
    const quint32 firstThunk;
    const ThunkWalk walk;
};

class IatEntryModel : public ListModel {
    Q_OBJECT
public:
    IatEntryModel(const PeImage* image, quint32 firstThunk, ThunkWalk walk);
    explicit IatEntryModel(std::unique_ptr<IatEntryList> list);

    int entryCount() const { return static_cast<const IatEntryList&>(list()).entryCount(); }
};
