// The document's history over a real image: every kind of edit undone and
// made again to the byte, the modified state, and the memory budget.

#include "document.h"
#include "fixtures.h"
#include "peimage.h"

#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QByteArray bytesOf(const PeImage& image)
{
    return QByteArray(reinterpret_cast<const char*>(image.fileBuffer()), int(image.fileSize()));
}

struct Step {
    const char* text; // as the history names it
    std::function<bool(PeImage&)> edit;
};

// Field writes of three structures, then every structural edit.
QVector<Step> mixedEdits()
{
    const auto field = [](quint64 offset, QByteArray bytes, const char* what) {
        return [=](PeImage& image) { return image.writeBytes(offset, bytes, QString::fromUtf8(what)); };
    };
    return {
        {"修改 e_cblp", field(2, QByteArray("\x34\x12", 2), "e_cblp")},
        {"修改 TimeDateStamp",
         [](PeImage& image) {
             return image.writeBytes(quint64(image.offsetOf(image.fileHeader())) + 4, "\x01\x02\x03\x04",
                                     QStringLiteral("TimeDateStamp"));
         }},
        {"修改 Name",
         [](PeImage& image) {
             return image.writeBytes(image.sectionTableOffset(), QByteArray(".qvtext\0", 8), QStringLiteral("Name"));
         }},
        {"新增节 .newSec", [](PeImage& image) { return image.addSection(".newSec", 0x1000).ok(); }},
        {"移动导入表", [](PeImage& image) { return image.moveImportTable(image.sectionCount() - 1, 0x10).ok(); }},
        {"修复重定位表 140100000", [](PeImage& image) { return image.rebase(Q_UINT64_C(0x140100000)).ok(); }},
        {"新增导入表 sayhi64.dll",
         [](PeImage& image) { return image.addImport("sayhi64.dll", {ImportEntry::byName("SayHi")}).ok(); }},
        {"修改 数据", field(0x41, QByteArray("\xAA\xBB", 2), "数据")},
        {"合并节", [](PeImage& image) { return image.mergeSections().ok(); }},
        {"新增节 .last", [](PeImage& image) { return image.addSection(".last", 0x200).ok(); }},
    };
}

} // namespace

class TestDocument : public QObject {
    Q_OBJECT
private slots:
    void everyEditIsUndoneAndMadeAgainToTheByte();
    void modifiedFollowsTheSavedState();
    void budgetDropsTheOldestSteps();
    void newImageStartsANewHistory();
};

void TestDocument::everyEditIsUndoneAndMadeAgainToTheByte()
{
    Document document;
    document.setImage(std::make_unique<PeImage>(fixturePath("hello64.exe")));
    PeImage* image = document.image();
    QVERIFY(image->fileBuffer());
    QUndoStack* history = document.history();

    QVector<QByteArray> states{bytesOf(*image)};
    for (const Step& step : mixedEdits()) {
        QVERIFY2(step.edit(*image), step.text);
        states << bytesOf(*image);
        QCOMPARE(history->undoText(), QString::fromUtf8(step.text));
    }
    QCOMPARE(history->count(), states.size() - 1);

    for (int i = states.size() - 2; i >= 0; --i) {
        history->undo();
        QVERIFY2(bytesOf(*image) == states[i], qPrintable(QStringLiteral("after undoing step %1").arg(i + 1)));
        QVERIFY(image->fileHeader());
    }
    QVERIFY(!history->canUndo());
    for (int i = 1; i < states.size(); ++i) {
        history->redo();
        QVERIFY2(bytesOf(*image) == states[i], qPrintable(QStringLiteral("after redoing step %1").arg(i)));
    }
    QVERIFY(!history->canRedo());
    // Undone again from the made-again state, still to the byte.
    history->undo();
    history->undo();
    QCOMPARE(bytesOf(*image), states[states.size() - 3]);
}

void TestDocument::modifiedFollowsTheSavedState()
{
    Document document;
    document.setImage(std::make_unique<PeImage>(fixturePath("hello32.exe")));
    PeImage* image = document.image();
    QSignalSpy modified(&document, &Document::modifiedChanged);
    QVERIFY(!document.isModified());

    QVERIFY(image->writeBytes(2, QByteArray("\x01\x00", 2)));
    QVERIFY(document.isModified());
    document.markSaved();
    QVERIFY(!document.isModified());
    // Undo after a save makes the document modified again; redo back to
    // the saved bytes makes it clean.
    document.history()->undo();
    QVERIFY(document.isModified());
    document.history()->redo();
    QVERIFY(!document.isModified());
    QCOMPARE(modified.count(), 4);

    // A write that changes nothing is still a step the user made.
    QVERIFY(image->writeBytes(2, QByteArray("\x01\x00", 2)));
    QCOMPARE(document.history()->count(), 2);
}

void TestDocument::budgetDropsTheOldestSteps()
{
    auto opened = std::make_unique<PeImage>(fixturePath("hello64.exe"));
    const QByteArray original = bytesOf(*opened);
    Document document;
    document.setMemoryBudget(quint64(opened->fileSize()) / 2);
    document.setImage(std::move(opened));
    PeImage* image = document.image();
    QSignalSpy trimmed(&document, &Document::historyTrimmed);

    QVERIFY(image->writeBytes(2, QByteArray("\x01\x00", 2)));
    const QByteArray afterField = bytesOf(*image);
    // A merge keeps the whole previous file: more than the budget on its own.
    QVERIFY(image->mergeSections());
    const QByteArray afterMerge = bytesOf(*image);
    QCOMPARE(trimmed.count(), 1);
    QCOMPARE(document.history()->count(), 1);
    QCOMPARE(document.history()->undoText(), QStringLiteral("合并节"));
    QVERIFY(document.isModified());

    // What is left is undone to the byte; the dropped step stays made.
    document.history()->undo();
    QCOMPARE(bytesOf(*image), afterField);
    QVERIFY(!document.history()->canUndo());
    // The saved state went with the dropped step: nothing is clean now.
    QVERIFY(document.isModified());
    document.history()->redo();
    QCOMPARE(bytesOf(*image), afterMerge);
    QVERIFY(afterField != original);
}

void TestDocument::newImageStartsANewHistory()
{
    Document document;
    document.setImage(std::make_unique<PeImage>(fixturePath("hello32.exe")));
    QVERIFY(document.image()->writeBytes(2, QByteArray("\x01\x00", 2)));
    QVERIFY(document.isModified());
    const BufferWatch first = document.image()->watch();

    // The document owns what it shows: the next image frees the first.
    document.setImage(std::make_unique<PeImage>(fixturePath("hello64.exe")));
    QVERIFY(!first.isLive());
    QVERIFY(!document.isModified());
    QCOMPARE(document.history()->count(), 0);
    QVERIFY(document.image()->writeBytes(2, QByteArray("\x01\x00", 2)));
    QCOMPARE(document.history()->count(), 1);
    document.setImage(nullptr);
    QVERIFY(!document.image());
    QCOMPARE(document.history()->count(), 0);
}

QTEST_MAIN(TestDocument)
#include "tst_document.moc"
