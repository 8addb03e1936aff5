// The resource page: the tree of a real file with resources, what pressing
// each kind of resource shows beside it, an edit of a pressed entry's field,
// and the marks of hostile trees.

#include "../peimage/edittestsupport.h"
#include "../peimage/resourcetestsupport.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"
#include "resourcedataview.h"
#include "resourcedirview.h"
#include "resourcepreview.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Qualified with QAbstractItemView so the call reaches the base class's model() and returns the
// item model the view currently shows.
QAbstractItemModel* modelOf(TreeView& view)
{
    return view.QAbstractItemView::model();
}

// The page as the main window wires it.
struct Page {
    // Attaches the field view and the preview before the image is set and the tree is built, so a
    // press already has both to fill; the status label collects the press reports that the tests
    // read back.
    explicit Page(PeImage* image)
    {
        tree.setCompanionView(&fields);
        tree.setPreview(&preview);
        tree.setImage(image, &status);
        tree.rebuild();
    }

    // The row reached by following `labels` from the top, one level each.
    QModelIndex find(const QStringList& labels)
    {
        // Walks one level per label, starting from the invisible root. At each level every row is
        // scanned, and the last row whose column-0 text equals the label wins, so duplicate labels
        // resolve to the later row. A label with no match gives an invalid index at once. An empty
        // list returns the root's invalid index.
        QAbstractItemModel* model = modelOf(tree);
        QModelIndex index;
        for (const QString& label : labels) {
            QModelIndex next;
            for (int row = 0; row < model->rowCount(index); ++row) {
                if (model->index(row, 0, index).data().toString() == label)
                    next = model->index(row, 0, index);
            }
            if (!next.isValid())
                return {};
            index = next;
        }
        return index;
    }

    bool press(const QStringList& labels)
    {
        // A path that is not found returns false without touching the view, so callers can report
        // the path that failed.
        const QModelIndex index = find(labels);
        if (!index.isValid())
            return false;
        // The row is made current first and then pressed is emitted, as a click would do; the
        // tests read what the page shows in answer to that signal.
        tree.setCurrentIndex(index);
        emit tree.pressed(index);
        return true;
    }

    QStringList fieldNames()
    {
        QStringList names;
        // The model is checked on every pass, so a field view that has no model yet gives an empty
        // list, which the first test relies on before any press.
        for (int row = 0; modelOf(fields) && row < modelOf(fields)->rowCount(); ++row)
            names << modelOf(fields)->index(row, 0).data().toString();
        return names;
    }

    // Declared before the views, so it is built first and destroyed last and outlives the tree
    // that setImage hands its address to.
    QLabel status;
    ResourceDirView tree;
    ResourceDataView fields;
    ResourcePreview preview;
};

// Column-0 texts of the direct children of `parent`, in row order.
QStringList childLabels(QAbstractItemModel* model, const QModelIndex& parent)
{
    QStringList labels;
    for (int row = 0; row < model->rowCount(parent); ++row)
        labels << model->index(row, 0, parent).data().toString();
    return labels;
}

// Builds a 16-byte resource directory header with zero Characteristics and TimeDateStamp,
// MajorVersion 4, MinorVersion 0, no named entries and `ids` ID entries; the caller appends the
// 8-byte entries themselves right after it.
QByteArray directory(quint16 ids)
{
    return le32(0) + le32(0) + le16(4) + le16(0) + le16(0) + le16(ids);
}

// Wraps `tree` in a .rsrc section at RVA 0x2000 and points the resource data directory there with
// the tree's exact size. A nonzero `fileSize` overrides the built file's length, which lets a test
// cut bytes off the end.
QByteArray withResources(const QByteArray& tree, qint64 fileSize = 0)
{
    PeBuilder builder;
    builder.addSection(".rsrc", 0x2000, 0x200, 0x200, 0x600, PeBuilder::dataCharacteristics, tree)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_RESOURCE, 0x2000, quint32(tree.size()));
    if (fileSize)
        builder.setFileSize(fileSize);
    return builder.build();
}

} // namespace

class TestResourceView : public QObject {
    Q_OBJECT
private slots:
    void treeOfARealFile();
    void pressingShowsFieldsAndContent_data();
    void pressingShowsFieldsAndContent();
    void editedFieldIsWrittenAndTheNodeStaysShown();
    void hostileTreesAreMarked();
    void oversizedPngIconIsNotDecoded();
    void largeGroupShowsItsFirstImages();
    void bothBasesAreMarked_data();
    void bothBasesAreMarked();
};

void TestResourceView::treeOfARealFile()
{
    auto image = std::unique_ptr<PeImage>(PeImage::fromBytes(readFile(fixturePath("hello32.exe"))));
    QVERIFY(image && image->fileBuffer());
    Page page(image.get());
    QAbstractItemModel* model = modelOf(page.tree);
    // The tree has a single top row, the resource root, and rebuild leaves it expanded.
    QCOMPARE(model->rowCount(), 1);
    const QModelIndex root = model->index(0, 0);
    QCOMPARE(root.data().toString(), QStringLiteral("资源目录"));
    QVERIFY(page.tree.isExpanded(root));
    QCOMPARE(childLabels(model, root),
             QStringList({"位图 RT_BITMAP", "图标 RT_ICON", "字符串表 RT_STRING", "原始数据 RT_RCDATA",
                          "图标组 RT_GROUP_ICON", "版本信息 RT_VERSION", "清单 RT_MANIFEST"}));
    // Named entries appear as the name in quotes and ID entries as "#n"; the language level sits
    // under the name.
    const QModelIndex bitmap = page.find({"资源目录", "位图 RT_BITMAP", "\"HELLOBMP\""});
    QVERIFY(bitmap.isValid());
    QCOMPARE(childLabels(model, bitmap), QStringList{"语言 0x0409 英语(美国)"});
    // Column 2 of the root counts its seven type entries.
    QCOMPARE(root.siblingAtColumn(2).data().toString(), QStringLiteral("7项"));
    // The note column of the language node, which is the data entry under the name.
    const QString note = model->index(0, 2, bitmap).data().toString();
    // The size in both bases, each marked, and the RVA marked as hexadecimal.
    QVERIFY2(note.startsWith(QStringLiteral("大小: 0xe8 (232字节)  RVA: 0x")), qPrintable(note));
    // Nothing is pressed yet.
    QCOMPARE(page.preview.kind(), ResourcePreview::Nothing);
    QVERIFY(page.fieldNames().isEmpty());
}

void TestResourceView::pressingShowsFieldsAndContent_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("fields");
    // "shown" holds '|'-separated pieces; each must occur somewhere in the preview's content.
    QTest::addColumn<QString>("shown"); // text the content holds: table rows, text, image sizes

    const QString language = QStringLiteral("语言 0x0409 英语(美国)");
    // A data leaf shows its directory entry's Name and OffsetToData and then the four fields of
    // the data entry it points to, hence OffsetToData twice.
    const QStringList dataFields{"Name", "OffsetToData", "OffsetToData", "Size", "CodePage", "Reserved"};
    // A directory node shows its entry's two fields and then the six fields of the directory
    // header it points to.
    const QStringList directoryFields{"Name",         "OffsetToData", "Characteristics",      "TimeDateStamp",
                                      "MajorVersion", "MinorVersion", "NumberOfNamedEntries", "NumberOfIdEntries"};
    QTest::newRow("version") << QStringList{"资源目录", "版本信息 RT_VERSION", "#1", language}
                             << int(ResourcePreview::Table) << dataFields
                             << QString("FileDescription\t问候程序|FileVersion\t1.2.3.4|ProductVersion\t5.6.7.8");
    // A name with one language shows that language's content.
    QTest::newRow("string table by its name")
        << QStringList{"资源目录", "字符串表 RT_STRING", "#1"} << int(ResourcePreview::Table) << directoryFields
        << QString("1\tquorvane fixture|2\t你好");
    QTest::newRow("second string block") << QStringList{"资源目录", "字符串表 RT_STRING", "#2", language}
                                         << int(ResourcePreview::Table) << dataFields << QString("17\tsecond block");
    QTest::newRow("manifest") << QStringList{"资源目录", "清单 RT_MANIFEST", "#1", language}
                              << int(ResourcePreview::Text) << dataFields << QString("Quorvane.Fixture.Hello");
    QTest::newRow("icon group") << QStringList{"资源目录", "图标组 RT_GROUP_ICON", "#1", language}
                                << int(ResourcePreview::Images) << dataFields << QString("16x16|48x48");
    QTest::newRow("one icon") << QStringList{"资源目录", "图标 RT_ICON", "#2", language} << int(ResourcePreview::Images)
                              << dataFields << QString("48x48");
    QTest::newRow("bitmap") << QStringList{"资源目录", "位图 RT_BITMAP", "\"HELLOBMP\"", language}
                            << int(ResourcePreview::Images) << dataFields << QString("8x8");
    QTest::newRow("raw data as hex") << QStringList{"资源目录", "原始数据 RT_RCDATA", "\"QVDATA\"", language}
                                     << int(ResourcePreview::Hex) << dataFields << QString("72 61 77 20");
    // Pressing a type lists its directory fields, but the preview stays empty.
    QTest::newRow("a type shows its directory only")
        << QStringList{"资源目录", "图标 RT_ICON"} << int(ResourcePreview::Nothing) << directoryFields << QString("");
    // The root has no entry above it, so mid(2) drops Name and OffsetToData and leaves only the
    // six header fields.
    QTest::newRow("the root") << QStringList{"资源目录"} << int(ResourcePreview::Nothing)
                              << QStringList(directoryFields.mid(2)) << QString("");
}

void TestResourceView::pressingShowsFieldsAndContent()
{
    QFETCH(QStringList, labels);
    QFETCH(int, kind);
    QFETCH(QStringList, fields);
    QFETCH(QString, shown);
    // Each row runs against both fixtures, so the same path, fields and content must hold in each.
    for (const char* fixture : {"hello32.exe", "hello64.exe"}) {
        auto image = std::unique_ptr<PeImage>(PeImage::fromBytes(readFile(fixturePath(fixture))));
        Page page(image.get());
        QVERIFY2(page.press(labels), qPrintable(labels.join('/')));
        QCOMPARE(int(page.preview.kind()), kind);
        QCOMPARE(page.fieldNames(), fields);
        // The press reports the entry's size and offset like every page.
        QVERIFY(page.status.text().contains(QStringLiteral("偏移")));

        // Flattens whatever the preview shows into strings: table rows as given, each image as
        // "WxH", and any other kind as its single text.
        QStringList content;
        switch (page.preview.kind()) {
        case ResourcePreview::Table:
            content = page.preview.tableRows();
            break;
        case ResourcePreview::Images:
            for (const QImage& image : page.preview.images())
                content << QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
            break;
        default:
            content << page.preview.text();
            break;
        }
        // Each piece of `shown` must occur inside some content string. An empty `shown` splits
        // into nothing with SkipEmptyParts and checks no content.
        for (const QString& expected : shown.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            bool found = false;
            for (const QString& piece : content)
                found = found || piece.contains(expected);
            QVERIFY2(found, qPrintable(expected + QStringLiteral(" not in ") + content.join(QLatin1Char('|'))));
        }
    }
}

void TestResourceView::editedFieldIsWrittenAndTheNodeStaysShown()
{
    auto image = std::unique_ptr<PeImage>(PeImage::fromBytes(readFile(fixturePath("hello64.exe"))));
    Page page(image.get());
    const QStringList manifest{"资源目录", "清单 RT_MANIFEST", "#1", "语言 0x0409 英语(美国)"};
    // The name node is expanded before the press so that the check after the refresh can show it
    // stayed open.
    page.tree.expand(page.find(manifest.mid(0, 3)));
    QVERIFY(page.press(manifest));
    QAbstractItemModel* fields = modelOf(page.fields);
    const int sizeRow = page.fieldNames().indexOf(QStringLiteral("Size"));
    // Size is not the first field, so a row above 0 also proves it was found.
    QVERIFY(sizeRow > 0);
    const QModelIndex size = fields->index(sizeRow, 1);
    QVERIFY(fields->flags(size) & Qt::ItemIsEditable);
    // Typed in the default hexadecimal base, "10" writes Size 0x10, so after the refresh the
    // manifest preview holds 16 characters.
    QVERIFY(fields->setData(size, QStringLiteral("10")));
    // The write went to the data entry, through the image.
    const std::shared_ptr<const ResourceWalk> before = page.tree.shownWalk();
    QVERIFY(page.status.text().isEmpty() || !page.status.text().contains(QStringLiteral("失败")));

    // After the write the window refreshes the page: the same entry stays
    // pressed, with its new size, and the rows the user opened stay open.
    page.tree.refresh();
    QVERIFY(page.tree.shownWalk() != before);
    QCOMPARE(modelOf(page.fields)->index(sizeRow, 1).data().toString(), QStringLiteral("10"));
    QVERIFY(page.tree.isExpanded(page.find(manifest.mid(0, 3))));
    QCOMPARE(page.preview.kind(), ResourcePreview::Text);
    QCOMPARE(page.preview.text().size(), 0x10);
    QVERIFY(page.tree.currentIndex() == page.find(manifest));
}

void TestResourceView::hostileTreesAreMarked()
{
    // The root's entry leads back to the root.
    {
        auto image =
            std::unique_ptr<PeImage>(PeImage::fromBytes(withResources(directory(1) + le32(3) + le32(0x80000000u))));
        Page page(image.get());
        const QModelIndex loop = page.find({"资源目录", "图标 RT_ICON"});
        QVERIFY(loop.isValid());
        QVERIFY(loop.siblingAtColumn(2).data().toString().contains(QStringLiteral("循环")));
        // The loop is marked in the note column and not followed, so the node has no children.
        QCOMPARE(modelOf(page.tree)->rowCount(loop), 0);
    }
    // A data entry whose content runs past the end of the file.
    {
        // One ID entry 10, shown as RT_RCDATA, points without the high bit to offset 0x18, the
        // data entry right after the 16-byte header and the 8-byte entry. That data entry claims
        // 0x1000 bytes at RVA 0x2100.
        const QByteArray tree = directory(1) + le32(10) + le32(0x18) + le32(0x2100) + le32(0x1000) + le32(0) + le32(0);
        // The file is cut to 0x720 bytes, so only the part of the claimed range before that end
        // can be read.
        auto image = std::unique_ptr<PeImage>(PeImage::fromBytes(withResources(tree, 0x720)));
        Page page(image.get());
        QVERIFY(page.press({"资源目录", "原始数据 RT_RCDATA"}));
        QVERIFY2(page.preview.caption().contains(QStringLiteral("已截断")), qPrintable(page.preview.caption()));
        QCOMPARE(page.preview.kind(), ResourcePreview::Hex);
        QCOMPARE(page.preview.text().count(QLatin1Char('\n')), 2); // the 0x20 bytes in the file
    }
    // No resource directory at all.
    {
        PeBuilder builder;
        // A builder with no added section has no resource data directory.
        auto image = std::unique_ptr<PeImage>(PeImage::fromBytes(builder.build()));
        Page page(image.get());
        QCOMPARE(modelOf(page.tree)->rowCount(), 1);
        QCOMPARE(modelOf(page.tree)->index(0, 0).data().toString(), QStringLiteral("无资源表"));
    }
}

// An icon whose PNG says 16384 × 16384 (its group entry says 0, that is
// 256): decoding it would take a gigabyte. Pressed alone it is shown as
// bytes with the reason; in its group the other image is shown.
void TestResourceView::oversizedPngIconIsNotDecoded()
{
    using namespace resourcetest;
    // Only a PNG head stating the size, with no pixel data behind it.
    const QByteArray png = pngHead(16384, 16384);
    {
        // The crafted head is a PNG a decoder takes at its word.
        QBuffer buffer;
        buffer.setData(png);
        buffer.open(QIODevice::ReadOnly);
        // Shows that a standard reader accepts the stated size, so the view has to refuse it by
        // its own check.
        QCOMPARE(QImageReader(&buffer, "png").size(), QSize(16384, 16384));
    }
    const QByteArray dib = dibIcon(16, 16);
    // The group lists the PNG first with width 0 and the 16×16 DIB second, each with its own byte
    // size.
    const QByteArray tree =
        iconTree({1, 2}, {0, 1}, {png, dib},
                 iconGroup({groupMember(1, 0, quint32(png.size())), groupMember(2, 16, quint32(dib.size()))}));
    auto image = std::unique_ptr<PeImage>(PeImage::fromBytes(imageWithResources(tree)));
    QVERIFY(image && image->fileBuffer());
    Page page(image.get());

    // Pressed alone, the PNG icon falls back to hex, with the reason and its stated size in the
    // caption.
    QVERIFY(page.press({"资源目录", "图标 RT_ICON", "#1"}));
    QCOMPARE(page.preview.kind(), ResourcePreview::Hex);
    QVERIFY(page.preview.images().isEmpty());
    QVERIFY2(page.preview.caption().contains(QStringLiteral("图像过大(16384×16384)，不解码")),
             qPrintable(page.preview.caption()));
    QVERIFY(page.preview.text().contains(QLatin1String("49 48 44 52"))); // IHDR

    // In the group, the oversized member is skipped and counted in the caption, and only the DIB
    // is decoded.
    QVERIFY(page.press({"资源目录", "图标组 RT_GROUP_ICON", "#1"}));
    QCOMPARE(page.preview.kind(), ResourcePreview::Images);
    QCOMPARE(page.preview.images().size(), 1);
    QCOMPARE(page.preview.images().first().size(), QSize(16, 16));
    QVERIFY2(page.preview.caption().contains(QStringLiteral("1个图像过大，不解码")),
             qPrintable(page.preview.caption()));
}

// 65,535 members beside 65,000 icons: the preview shows the first images,
// names the first members and says how many there are and how many are
// missing.
void TestResourceView::largeGroupShowsItsFirstImages()
{
    using namespace resourcetest;
    const QByteArray tree = largeIconGroupTree(false);
    auto image = std::unique_ptr<PeImage>(PeImage::fromBytes(imageWithResources(tree)));
    QVERIFY(image && image->fileBuffer());
    // The resources are walked without a page, so the preview is tested on its own; the walk must
    // not be cut short before the group.
    const ResourceWalk walk = walkResources(*image);
    QVERIFY(!walk.truncated);

    ResourcePreview preview;
    // The walk's last node is the one passed to be shown.
    preview.showResource(*image, walk, walk.nodes.size() - 1);
    QCOMPARE(preview.kind(), ResourcePreview::Images);
    // Only 64 images are decoded. The caption names members through #64 and states the total of
    // 65535, and it counts 65535 − 65000 = 535 members whose icon is not in the file.
    QCOMPARE(preview.images().size(), 64);
    const QString caption = preview.caption();
    QVERIFY2(caption.contains(QStringLiteral("#64 1×1 32位, … 共65535个")), qPrintable(caption.left(400)));
    QVERIFY(!caption.contains(QStringLiteral("#65 ")));
    QVERIFY2(caption.contains(QStringLiteral("535个图像不在文件中")), qPrintable(caption.right(200)));
}

void TestResourceView::bothBasesAreMarked_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("decimal");
    // Four rows: each fixture once with hexadecimal value cells and once with decimal.
    for (const char* fixture : {"hello32.exe", "hello64.exe"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 hex").arg(fixture))) << fixture << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 decimal").arg(fixture))) << fixture << true;
    }
}

// Where the bitmap's size in bytes meets hexadecimal numbers, each is marked,
// whichever base the value cells are shown in: the node's note, the entry's
// ID and the preview's caption. The value cells follow the switch.
void TestResourceView::bothBasesAreMarked()
{
    QFETCH(QString, fixture);
    QFETCH(bool, decimal);
    // The switch is static and shared by every view, so it is set before the page is built and set
    // back to false at the end for the tests that follow.
    TreeView::setShowDecimal(decimal);
    auto image = std::unique_ptr<PeImage>(PeImage::fromBytes(readFile(fixturePath(fixture))));
    Page page(image.get());
    const QStringList labels{"资源目录", "位图 RT_BITMAP", "\"HELLOBMP\"", "语言 0x0409 英语(美国)"};
    const QModelIndex language = page.find(labels);
    QVERIFY(language.isValid());
    const QString note = language.siblingAtColumn(2).data().toString();
    // The note must read the same in both bases: the size as 0xe8 with its decimal 232 bytes, then
    // the RVA in hex, which is captured.
    const QRegularExpression form(QStringLiteral("^大小: 0xe8 \\(232字节\\)  RVA: 0x([0-9a-f]+)$"));
    const QRegularExpressionMatch match = form.match(note);
    QVERIFY2(match.hasMatch(), qPrintable(note));
    const quint32 rva = match.captured(1).toUInt(nullptr, 16);
    // The captured RVA is mapped to a file offset, which the caption check below needs; a nonzero
    // result is required first.
    const quint32 offset = image->rvaToFoa(rva);
    QVERIFY(offset != 0);

    QVERIFY(page.press(labels));
    const QAbstractItemModel* fields = modelOf(page.fields);
    QVERIFY(fields);
    QCOMPARE(fields->index(0, 0).data().toString(), QStringLiteral("Name"));
    // Value cells follow the switch: language ID 0x409 reads 1033 in decimal and 409 in hex, while
    // the note column always marks both.
    QCOMPARE(fields->index(0, 1).data().toString(), decimal ? QStringLiteral("1033") : QStringLiteral("409"));
    QCOMPARE(fields->index(0, 2).data().toString(), QStringLiteral("ID: 1033 (0x409)"));
    QCOMPARE(fields->index(3, 0).data().toString(), QStringLiteral("Size"));
    // Row 3 is the data entry's Size, 0xe8 = 232, shown in the chosen base.
    QCOMPARE(fields->index(3, 1).data().toString(), decimal ? QStringLiteral("232") : QStringLiteral("e8"));
    const QString caption = page.preview.caption();
    // The caption gives the size as decimal bytes and the offset with 0x in hex, whichever base is
    // chosen.
    QVERIFY2(caption.contains(QStringLiteral("   232字节   偏移: 0x%1").arg(offset, 0, 16)), qPrintable(caption));
    TreeView::setShowDecimal(false);
}

QTEST_MAIN(TestResourceView)
#include "tst_resourceview.moc"
