#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <memory>

class PeImage;
class QUndoStack;

// The window's document: the image shown, which it owns, the history of every edit made to
// it and whether its bytes differ from the file as last opened or saved.
//
// It listens to the image: each field write and each done structural edit
// becomes one step of an undo stack (Qt's), undone and made again through
// the image. History is held within a memory budget; when a step would
// exceed it, the oldest steps are dropped.
class Document : public QObject {
    Q_OBJECT
public:
    explicit Document(QObject* parent = nullptr);
    ~Document() override;

    // Shows `image` (or nothing), freeing the one shown before: the history
    // starts empty and clean.
    void setImage(std::unique_ptr<PeImage> image);
    PeImage* image() const { return shown.get(); }
    QUndoStack* history() const { return steps; }

    bool isModified() const;
    // The bytes in memory are now those of the file on disk.
    void markSaved();

    // Bytes the history may hold; 0 means the larger of 256 MiB and twice
    // the size of the image shown.
    void setMemoryBudget(quint64 bytes) { budget = bytes; }
    quint64 memoryBudget() const;

signals:
    // After a field write, or its undo or redo: `length` bytes at `offset`.
    void bytesChanged(quint64 offset, quint64 length);
    // After a structural edit, or its undo or redo.
    void structureChanged();
    void modifiedChanged(bool modified);
    // The oldest steps were dropped to stay within the budget.
    void historyTrimmed();

private slots:
    void recordWrite(quint64 offset, const QByteArray& before, const QString& what);
    void recordStructure();

private:
    friend class HistoryStep;
    void trimHistory();

    std::unique_ptr<PeImage> shown;
    QUndoStack* steps = nullptr;
    quint64 budget = 0;
    // While the history itself writes (undo, redo), what the image reports
    // is not recorded again; while the stack is rebuilt, nothing is written.
    bool replaying = false;
    bool rebuilding = false;
};
