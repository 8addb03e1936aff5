// The base view: value texts under the switches, the edit checks and write,
// the press label, the guarded connections, the copy menu and the refusal to
// touch rows whose buffer is gone.

#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"
#include "treeview.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A view over a few fields of the synthetic image, one of each kind.
class FieldView : public TreeView {
public:
    using QObject::receivers;
    using TreeView::model;
    using TreeView::rows;

    // Checks the behaviour that TreeView gives to every page, using FieldView, a minimal subclass
    // over one synthetic image. FieldView's five rows cover a 2-byte, a signed 4-byte, an 8-byte,
    // an over-wide 128-byte and an empty row, each pointing into the image buffer. Its overrides
    // count calls to showLabel and ChangeData before passing them on, so a test can tell how many
    // connections actually fire. init resets the static display switches and builds a fresh image,
    // label and view for each test, and cleanup destroys the view before the image it points into.
    int presses = 0;
    int changes = 0;
    void showLabel(QModelIndex index) override
    {
        ++presses;
        TreeView::showLabel(index);
    }
    void ChangeData(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles) override
    {
        ++changes;
        TreeView::ChangeData(topLeft, bottomRight, roles);
    }

    // Repeats the order a real page uses: the old state is cleared, then rows, model and view are
    // set up, and only then are the signals connected, so they attach to the model that is
    // current.
    void rebuild() override
    {
        clearData();
        rows = buildRows();
        model = buildModel(rows);
        setModel(model);
        // These connection helpers are called on every rebuild; rebuildsKeepOneConnection relies
        // on them not stacking duplicate connections.
        connectDataChanged(model);
        connectPressed();
        connectContextMenu();
    }

    FieldRowList* buildRows() override
    {
        auto* list = new FieldRowList;
        const quint8* base = image->fileBuffer();
        // e_magic sits at offset 0, and e_lfanew is read through the header but points at its own
        // bytes at 0x3C, so an edit to it lands there.
        list->append(makeRow("e_magic", fieldValueText(readField(base, 2), 2), 2, base, "MZ"));
        list->append(makeRow("e_lfanew", signedFieldValueText(image->dosHeader()->e_lfanew, 4), 4, base + 0x3C, " "));
        list->append(makeRow("wide", fieldValueText(readField(base + 0x40, 8), 8), 8, base + 0x40, " "));
        // The 128-byte width is larger than any integer an edit can hold, so this row stays
        // readable but can never be written.
        list->append(makeRow("DataDirectory*", fieldValueText(readField(base + 0x100, 4), 4), 128, base + 0x100, " "));
        // A row with no bytes and a null address; edits must neither dereference it nor write
        // anything.
        list->append(makeRow("blank", QString(), 0, nullptr, QString()));
        return list;
    }
};

// Copies bytes out of the live buffer so they can be compared after the buffer has changed or been
// replaced.
QByteArray bytesAt(const PeImage& image, int offset, int length)
{
    return QByteArray(reinterpret_cast<const char*>(image.fileBuffer()) + offset, length);
}

} // namespace

class TestTreeView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void valueTextFollowsTheSwitches_data();
    void valueTextFollowsTheSwitches();
    void edits_data();
    void edits();
    void decimalTextIsReadBackAsHexadecimal();
    void noteEditsWriteNothing();
    void pressShowsSizeOffsetAndRow();
    void rebuildsKeepOneConnection();
    void contextMenuCopiesTheCellUnderTheClick();
    void staleRowsAreRefused();

private:
    std::unique_ptr<PeImage> image;
    std::unique_ptr<FieldView> view;
    std::unique_ptr<QLabel> label;
};

void TestTreeView::init()
{
    // The switches are static and would otherwise carry over from whichever test last set them.
    TreeView::setShowPrefix(false);
    TreeView::setShowFullBytes(false);
    TreeView::setShowDecimal(false);
    image = PeImage::fromBytes(PeBuilder().build());
    QVERIFY(image->fileBuffer());
    label.reset(new QLabel);
    view.reset(new FieldView);
    view->setImage(image.get(), label.get());
    view->rebuild();
}

void TestTreeView::cleanup()
{
    // The view keeps a raw pointer into the image, so it has to go first.
    view.reset();
    image.reset();
}

void TestTreeView::valueTextFollowsTheSwitches_data()
{
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<bool>("fullBytes");
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("lfanew");
    // 0x14C prints as 14c in hex and 332 in decimal; the signed -8 keeps its minus sign in every
    // mode.
    QTest::newRow("no switch") << false << false << false << "14c"
                               << "-8";
    // Full bytes pads to twice the field width (4 digits for 2 bytes, 8 for 4), and for a negative
    // value the sign counts as one of those 8 characters.
    QTest::newRow("prefix and full bytes") << true << true << false << "0x014c"
                                           << "0x-0000008";
    QTest::newRow("decimal") << false << false << true << "332"
                             << "-8";
    QTest::newRow("all three") << true << true << true << "0x0332"
                               << "0x-0000008";
}

void TestTreeView::valueTextFollowsTheSwitches()
{
    QFETCH(bool, prefix);
    QFETCH(bool, fullBytes);
    QFETCH(bool, decimal);
    QFETCH(QString, machine);
    QFETCH(QString, lfanew);
    TreeView::setShowPrefix(prefix);
    TreeView::setShowFullBytes(fullBytes);
    TreeView::setShowDecimal(decimal);
    QCOMPARE(fieldValueText(0x14C, 2), machine);
    QCOMPARE(signedFieldValueText(-8, 4), lfanew);
    // Decimal mode changes the digits but not the padding width: 0x80 becomes 128, and with full
    // bytes 00000128.
    QCOMPARE(signedFieldValueText(0x80, 4), QString(prefix ? "0x" : "") + (decimal ? (fullBytes ? "00000128" : "128")
                                                                                   : (fullBytes ? "00000080" : "80")));
}

void TestTreeView::edits_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("written"); // empty: the image must not change
    // 0x1ffff needs 17 bits, more than a 2-byte field holds, so the edit is refused and nothing is
    // written.
    QTest::newRow("2 bytes too wide") << 0 << "1ffff"
                                      << "超出范围 概不保存" << 0 << QByteArray();
    QTest::newRow("2 bytes ffff") << 0 << "ffff"
                                  << "保存成功" << 0 << QByteArray("\xff\xff", 2);
    // Values are stored little-endian: 0x2000 is written at 0x3C as 00 20 00 00, and the 0x prefix
    // is accepted on input.
    QTest::newRow("4 bytes with prefix") << 1 << "0x2000"
                                         << "保存成功" << 0x3C << QByteArray("\x00\x20\x00\x00", 4);
    QTest::newRow("8 bytes all ones") << 2 << "ffffffffffffffff"
                                      << "保存成功" << 0x40 << QByteArray(8, '\xff');
    // Seventeen hex digits do not fit in 64 bits, so this counts as a parse failure rather than a
    // range refusal.
    QTest::newRow("8 bytes, 17 digits") << 2 << "1ffffffffffffffff"
                                        << "不是16进制" << 0 << QByteArray();
    QTest::newRow("not hexadecimal") << 0 << "12g4"
                                     << "不是16进制" << 0 << QByteArray();
    QTest::newRow("empty") << 0 << ""
                           << "不是16进制" << 0 << QByteArray();
    QTest::newRow("blanks around") << 0 << " 1234 "
                                   << "保存成功" << 0 << QByteArray("\x34\x12", 2);
    // Even zero is refused here, because a 128-byte row cannot be written through an integer edit
    // at all.
    QTest::newRow("128-byte row refuses 0") << 3 << "00"
                                            << "超出范围 概不保存" << 0 << QByteArray();
    QTest::newRow("128-byte row refuses 1") << 3 << "1"
                                            << "超出范围 概不保存" << 0 << QByteArray();
    // A 0-byte row can only hold 0; the edit succeeds but has no bytes to change.
    QTest::newRow("0-byte row takes 0") << 4 << "0"
                                        << "保存成功" << 0 << QByteArray();
    QTest::newRow("0-byte row refuses 1") << 4 << "1"
                                          << "超出范围 概不保存" << 0 << QByteArray();
}

void TestTreeView::edits()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(int, offset);
    QFETCH(QByteArray, written);
    const QByteArray before = bytesAt(*image, 0, int(image->fileSize()));
    label->setText("unchanged");
    view->model->setData(view->model->index(row, 1), text);
    QCOMPARE(label->text(), status);
    QByteArray expected = before;
    // With an empty written array, this replaces zero bytes and the expected image equals the old
    // one.
    expected.replace(offset, written.size(), written);
    QCOMPARE(bytesAt(*image, 0, int(image->fileSize())), expected);
    // The cell keeps what was typed, accepted or not.
    QCOMPARE(view->model->index(row, 1).data().toString(), text);
}

void TestTreeView::decimalTextIsReadBackAsHexadecimal()
{
    TreeView::setShowDecimal(true);
    view->rebuild();
    QCOMPARE(view->model->index(0, 1).data().toString(), QStringLiteral("23117")); // 0x5a4d
    // Input is always parsed as hex whatever the display mode, so 333 becomes 0x0333 and is stored
    // as 33 03.
    view->model->setData(view->model->index(0, 1), "333");
    QCOMPARE(bytesAt(*image, 0, 2), QByteArray("\x33\x03", 2));
    // Committing the same text again changes nothing and says nothing.
    label->setText("as it was");
    view->model->setData(view->model->index(0, 1), "333");
    QCOMPARE(label->text(), QStringLiteral("as it was"));
}

void TestTreeView::noteEditsWriteNothing()
{
    const QByteArray before = bytesAt(*image, 0, int(image->fileSize()));
    label->setText("as it was");
    // Only the value column is written; edits to the name or note columns leave both the buffer
    // and the status untouched.
    view->model->setData(view->model->index(0, 2), "1234");
    view->model->setData(view->model->index(0, 0), "1234");
    QCOMPARE(bytesAt(*image, 0, int(image->fileSize())), before);
    QCOMPARE(label->text(), QStringLiteral("as it was"));
}

void TestTreeView::pressShowsSizeOffsetAndRow()
{
    emit view->pressed(view->model->index(1, 0));
    // The status reads: size in bytes, file offset in hex without a prefix, row number.
    QCOMPARE(label->text(), QStringLiteral("4字节   偏移: 3c   1行"));
    emit view->pressed(view->model->index(3, 2));
    // A press in any column reports the whole row: 128 bytes at 0x100.
    QCOMPARE(label->text(), QStringLiteral("128字节   偏移: 100   3行"));
    // Without a label nothing is reported.
    view->setImage(image.get(), nullptr);
    // There is nothing to compare here; the check is that a press with no label does not crash.
    emit view->pressed(view->model->index(0, 0));
}

void TestTreeView::rebuildsKeepOneConnection()
{
    for (int i = 0; i < 10; ++i)
        view->rebuild();
    // After ten rebuilds, each of the two view signals must still have a single receiver.
    QCOMPARE(view->receivers(SIGNAL(pressed(QModelIndex))), 1);
    QCOMPARE(view->receivers(SIGNAL(customContextMenuRequested(QPoint))), 1);
    emit view->pressed(view->model->index(0, 0));
    QCOMPARE(view->presses, 1);
    // One edit calls ChangeData once; duplicated connections would have counted ten or more.
    view->model->setData(view->model->index(0, 1), "1");
    QCOMPARE(view->changes, 1);
}

void TestTreeView::contextMenuCopiesTheCellUnderTheClick()
{
    view->resize(600, 400);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const QModelIndex cell = view->model->index(1, 1);
    const QPoint pos = view->visualRect(cell).center();
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* action : menu->actions())
            offered << action->text();
        // Copy takes the current index rather than the click position, so the cell is made current
        // before the action is triggered.
        view->setCurrentIndex(cell);
        menu->actions().first()->trigger();
        menu->close();
    });
    view->onShowMenu(pos);
    QCOMPARE(offered, QStringList{"复制"});
    QCOMPARE(QGuiApplication::clipboard()->text(), cell.data().toString());

    // Outside every row the menu holds nothing.
    offered.clear();
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu) {
            for (QAction* action : menu->actions())
                offered << action->text();
            menu->close();
        }
    });
    // A point near the bottom of the viewport falls below the five rows; either no menu opens or
    // it is empty, and the lambda allows for both.
    view->onShowMenu(QPoint(5, view->viewport()->height() - 2));
    QCOMPARE(offered, QStringList());
}

void TestTreeView::staleRowsAreRefused()
{
    // The buffer is replaced (as a structural edit does) and the old one freed.
    auto* copy = static_cast<quint8*>(std::malloc(size_t(image->fileSize())));
    std::memcpy(copy, image->fileBuffer(), size_t(image->fileSize()));
    QVERIFY(image->replaceBuffer(copy, image->fileSize()));
    const QByteArray before = bytesAt(*image, 0, int(image->fileSize()));

    // A press and an edit on the stale rows both report the stale message instead of touching
    // memory, and the bytes stay as they were.
    emit view->pressed(view->model->index(1, 0));
    QCOMPARE(label->text(), QStringLiteral("数据已失效，请刷新后再试"));
    view->model->setData(view->model->index(0, 1), "1234");
    QCOMPARE(label->text(), QStringLiteral("数据已失效，请刷新后再试"));
    QCOMPARE(bytesAt(*image, 0, int(image->fileSize())), before);

    // A rebuild takes the new buffer and edits work again.
    view->rebuild();
    view->model->setData(view->model->index(0, 1), "1234");
    QCOMPARE(label->text(), QStringLiteral("保存成功"));

    // The image itself is deleted: nothing may be touched, copying still works.
    image.reset();
    emit view->pressed(view->model->index(1, 0));
    view->model->setData(view->model->index(0, 1), "4321");
    QCOMPARE(label->text(), QStringLiteral("数据已失效，请刷新后再试"));
    // Copy reads only the model's text, never the image, so it still works after the image is
    // gone.
    view->setCurrentIndex(view->model->index(0, 0));
    view->slotCopy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("e_magic"));
}

QTEST_MAIN(TestTreeView)
#include "tst_treeview.moc"
