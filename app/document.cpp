#include "document.h"

#include "debuglog.h"
#include "editrecord.h"
#include "imagechanges.h"
#include "peimage.h"

#include <QCoreApplication>
#include <QUndoStack>

#include <memory>

// One step of the history. It is pushed after its edit was made, so its
// first redo() (which QUndoStack::push calls) does nothing. While the
// document rebuilds its stack, undo() and redo() only move through it.
class HistoryStep : public QUndoCommand {
public:
    HistoryStep(Document* document, const QString& text) : document(document) { setText(text); }

    // Bytes this step holds.
    virtual quint64 cost() const = 0;
    // A new step that takes over this one's change, for a rebuilt stack.
    virtual HistoryStep* takeOver() = 0;

    void undo() override
    {
        if (!document->shown || rebuilding())
            return;
        document->replaying = true;
        apply(false);
        document->replaying = false;
    }

    void redo() override
    {
        if (!pushed) {
            pushed = true;
            return;
        }
        if (!document->shown || rebuilding())
            return;
        document->replaying = true;
        apply(true);
        document->replaying = false;
    }

protected:
    virtual void apply(bool forward) = 0;
    bool rebuilding() const { return document->rebuilding; }

    Document* document;

private:
    bool pushed = false;
};

namespace {

class FieldWrite : public HistoryStep {
public:
    FieldWrite(Document* document, quint64 offset, QByteArray before, QByteArray after, const QString& what)
        : HistoryStep(document, QCoreApplication::translate("Document", "修改 %1").arg(what)), offset(offset),
          before(std::move(before)), after(std::move(after)), what(what)
    {
    }

    quint64 cost() const override { return sizeof(*this) + quint64(before.size()) + quint64(after.size()); }
    HistoryStep* takeOver() override { return new FieldWrite(document, offset, before, after, what); }

protected:
    void apply(bool forward) override { document->image()->writeBytes(offset, forward ? after : before, what); }

private:
    quint64 offset;
    QByteArray before;
    QByteArray after;
    QString what;
};

class StructuralEdit : public HistoryStep {
public:
    StructuralEdit(Document* document, std::shared_ptr<EditRecord> record)
        : HistoryStep(document, record->text()), record(std::move(record))
    {
    }

    quint64 cost() const override { return sizeof(*this) + record->cost(); }
    HistoryStep* takeOver() override { return new StructuralEdit(document, record); }

protected:
    void apply(bool forward) override
    {
        if (forward)
            document->image()->redoEdit(*record);
        else
            document->image()->undoEdit(*record);
    }

private:
    std::shared_ptr<EditRecord> record;
};

const HistoryStep* stepAt(const QUndoStack* stack, int index)
{
    return static_cast<const HistoryStep*>(stack->command(index));
}

} // namespace

Document::Document(QObject* parent) : QObject(parent), steps(new QUndoStack(this))
{
    connect(steps, &QUndoStack::cleanChanged, this, [this](bool clean) { emit modifiedChanged(!clean); });
}

Document::~Document()
{
    // Emptied as it goes, the stack would report to a half-destroyed document.
    disconnect(steps, nullptr, this, nullptr);
    delete steps;
}

void Document::setImage(std::unique_ptr<PeImage> image)
{
    // The steps write into the image they were made on: they go first.
    steps->clear();
    if (shown) {
        disconnect(shown->changes(), nullptr, this, nullptr);
        shown.reset();
        qCDebug(qvDebug) << "关闭PE镜像";
    }
    shown = std::move(image);
    if (!shown)
        return;
    shown->setKeepsEditRecords(true);
    connect(shown->changes(), &ImageChanges::bytesWritten, this, &Document::recordWrite, Qt::UniqueConnection);
    connect(shown->changes(), &ImageChanges::structureChanged, this, &Document::recordStructure, Qt::UniqueConnection);
}

bool Document::isModified() const
{
    return !steps->isClean();
}

void Document::markSaved()
{
    steps->setClean();
}

quint64 Document::memoryBudget() const
{
    if (budget != 0)
        return budget;
    const quint64 twiceTheFile = shown ? 2 * quint64(shown->fileSize()) : 0;
    return qMax<quint64>(quint64(256) << 20, twiceTheFile);
}

void Document::recordWrite(quint64 offset, const QByteArray& before, const QString& what)
{
    if (!replaying) {
        const QByteArray after(reinterpret_cast<const char*>(shown->bytesAt(offset, quint64(before.size()))),
                               before.size());
        steps->push(new FieldWrite(this, offset, before, after, what));
        trimHistory();
    }
    emit bytesChanged(offset, quint64(before.size()));
}

void Document::recordStructure()
{
    if (!replaying) {
        if (std::unique_ptr<EditRecord> record = shown->takeLastEdit()) {
            steps->push(new StructuralEdit(this, std::shared_ptr<EditRecord>(std::move(record))));
            trimHistory();
        }
    }
    emit structureChanged();
}

// QUndoStack drops its oldest steps only by a count set while it is empty,
// so the stack is rebuilt: the steps that stay are taken over by new ones
// and pushed again, and the clean state is put back where it was, or left
// when the step it was at is gone.
void Document::trimHistory()
{
    const int count = steps->count();
    quint64 total = 0;
    for (int i = 0; i < count; ++i)
        total += stepAt(steps, i)->cost();
    const quint64 limit = memoryBudget();
    int first = 0;
    while (total > limit && first < count - 1)
        total -= stepAt(steps, first++)->cost();
    if (first == 0)
        return;

    const int index = steps->index();
    const int clean = steps->cleanIndex();
    QVector<HistoryStep*> kept;
    for (int i = first; i < count; ++i)
        kept << const_cast<HistoryStep*>(stepAt(steps, i))->takeOver();
    rebuilding = true;
    steps->clear();
    for (HistoryStep* step : kept)
        steps->push(step);
    if (clean >= first) {
        steps->setIndex(clean - first);
        steps->setClean();
    } else {
        steps->resetClean();
    }
    steps->setIndex(index - first);
    rebuilding = false;
    emit historyTrimmed();
}
