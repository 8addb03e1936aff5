// The Rich header page: a real header, a key that is no checksum, a file
// without a header and a cut list.

#include "../peimage/edittestsupport.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "richheaderview.h"
#include "truncatedrow.h"
#include "walklimits.h"

#include <QDir>
#include <QLabel>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Qualified with QAbstractItemView so the base class's model() is called and the item model the
// view shows is returned.
QAbstractItemModel* modelOf(TreeView& view)
{
    return view.QAbstractItemView::model();
}

// The three column texts of the top-level row `row`.
QStringList row(QAbstractItemModel* model, int row)
{
    return {model->index(row, 0).data().toString(), model->index(row, 1).data().toString(),
            model->index(row, 2).data().toString()};
}

struct Page {
    // The view gets the image and the status label for press reports, and then builds its rows.
    explicit Page(PeImage* image)
    {
        view.setImage(image, &status);
        view.rebuild();
    }
    // Declared before the view, so it is destroyed after the view that holds its address.
    QLabel status;
    RichHeaderView view;
};

// A header of `pairs` (product ID, build, count) at 0x80, XOR-ed with `key`.
QByteArray withRich(const QVector<std::array<quint32, 3>>& pairs, quint32 key)
{
    // Opens with a 16-byte head: a fixed dword XOR-ed with the key, then the key three times.
    QByteArray header = le32(0x536E6144 ^ key) + le32(key) + le32(key) + le32(key);
    for (const auto& pair : pairs)
        header += le32((pair[0] << 16 | pair[1]) ^ key) + le32(pair[2] ^ key);
    header += QByteArray("Rich") + le32(key);
    // Rounds the header's end up to the next multiple of 0x100. For example, two entries make 40
    // bytes: 0x80 + 40 = 0xa8, so e_lfanew is 0x100.
    const quint32 lfanew = quint32(0x80 + header.size() + 0xFF) & ~0xFFu;
    return PeBuilder().setLfanew(lfanew).putBytes(0x80, header).build();
}

} // namespace

class TestRichHeaderView : public QObject {
    Q_OBJECT
private slots:
    void realHeader();
    void keyThatIsNoChecksum();
    void withoutHeaderAndCutList();
    void everyCorpusFileBuilds();
};

void TestRichHeaderView::realHeader()
{
    ImagePtr image(new PeImage(QDir(corpusDir()).filePath(QStringLiteral("compiled.exe"))));
    Page page(image.get());
    QAbstractItemModel* model = modelOf(page.view);
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(row(model, 0), (QStringList{"DanS 偏移", "80", "Rich 偏移: a0"}));
    QCOMPARE(row(model, 1), (QStringList{"校验和(XOR密钥)", "92033d19", "校验和正确"}));
    QCOMPARE(row(model, 2), (QStringList{"13", "build 8078", "次数 7"}));
    QCOMPARE(row(model, 3), (QStringList{"12", "build 8444", "次数 1"}));
    // Pressed, an entry says where its XOR-ed pair lies; nothing is edited.
    emit page.view.pressed(model->index(3, 0));
    // Row 3 is the second entry. The entries start at 0x90, after the 16-byte head at 0x80, so
    // this 8-byte entry lies at 0x98.
    QCOMPARE(page.status.text(), QStringLiteral("8字节   偏移: 98   3行"));
    QCOMPARE(page.view.editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestRichHeaderView::keyThatIsNoChecksum()
{
    ImagePtr image = imageOf(withRich({{0x0104, 30148, 12}, {0x00AB, 1, 2}}, 0x0BADC0DE));
    Page page(image.get());
    QAbstractItemModel* model = modelOf(page.view);
    // The mismatch note ends with the key the header should carry.
    QVERIFY(model->index(1, 2).data().toString().startsWith(QStringLiteral("校验和不符: 应为 ")));
    QCOMPARE(row(model, 2), (QStringList{"104 (Utc1900_C)", "build 30148", "次数 12"}));
    QCOMPARE(row(model, 3), (QStringList{"ab", "build 1", "次数 2"}));
    // The key the note asks for is the one the page then finds right.
    bool ok = false;
    // section(' ', 2) takes the third space-separated word of the note, the hexadecimal key after
    // "应为".
    const quint32 expected = model->index(1, 2).data().toString().section(QLatin1Char(' '), 2).toUInt(&ok, 16);
    QVERIFY(ok);
    ImagePtr fixed = imageOf(withRich({{0x0104, 30148, 12}, {0x00AB, 1, 2}}, expected));
    Page fixedPage(fixed.get());
    QCOMPARE(modelOf(fixedPage.view)->index(1, 2).data().toString(), QStringLiteral("校验和正确"));
}

void TestRichHeaderView::withoutHeaderAndCutList()
{
    ImagePtr mingw(new PeImage(fixturePath(QStringLiteral("hello64.exe"))));
    Page without(mingw.get());
    QCOMPARE(modelOf(without.view)->rowCount(), 1);
    QCOMPARE(modelOf(without.view)->index(0, 0).data().toString(), QStringLiteral("无Rich头"));

    // One entry more than the page lists.
    QVector<std::array<quint32, 3>> many(kMaxRichEntries + 1, {1, 0, 5});
    ImagePtr image = imageOf(withRich(many, 0x1234));
    Page cut(image.get());
    QAbstractItemModel* model = modelOf(cut.view);
    // Two head rows, kMaxRichEntries entry rows and one cut marker row; the extra entry gets no
    // row of its own.
    QCOMPARE(model->rowCount(), 2 + kMaxRichEntries + 1);
    QCOMPARE(model->index(model->rowCount() - 1, 0).data().toString(), truncatedRowText());
}

void TestRichHeaderView::everyCorpusFileBuilds()
{
    QDir corpus(corpusDir());
    int built = 0;
    for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
        ImagePtr image(new PeImage(corpus.filePath(name)));
        // A file that fails to load has no buffer and is skipped without being counted.
        if (!image->fileBuffer())
            continue;
        Page page(image.get());
        QAbstractItemModel* model = modelOf(page.view);
        QVERIFY2(model->rowCount() > 0, qPrintable(name));
        // Pressing the last row exercises the press report on whatever row each file ends with.
        emit page.view.pressed(model->index(model->rowCount() - 1, 0));
        ++built;
    }
    // More than 200 corpus files must have loaded, so the loop cannot pass while checking nothing.
    QVERIFY(built > 200);
}

QTEST_MAIN(TestRichHeaderView)
#include "tst_richheaderview.moc"
