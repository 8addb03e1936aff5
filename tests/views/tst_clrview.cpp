// The .NET page: the CLR header and metadata root of an assembly compiled
// by mono's C# compiler against the values such an assembly has, a native
// file, and headers that leave the file.

#include "../peimage/edittestsupport.h"
#include "clrview.h"
#include "clrwalk.h"
#include "fixtures.h"
#include "pebuilder.h"
#include "peimage.h"

#include <QLabel>
#include <QStandardItemModel>
#include <QtTest>

namespace {

QStringList rowsOf(TreeView& view)
{
    QAbstractItemModel* model = view.QAbstractItemView::model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString() + QLatin1Char('|') + model->index(row, 1).data().toString();
    return rows;
}

struct Page {
    explicit Page(PeImage* image)
    {
        view.setImage(image, &status);
        view.rebuild();
    }
    QLabel status;
    ClrView view;
};

} // namespace

class TestClrView : public QObject {
    Q_OBJECT
private slots:
    void assemblyFromMono();
    void nativeFileHasNone();
    void hostileHeaders();
};

void TestClrView::assemblyFromMono()
{
    auto image = std::unique_ptr<PeImage>(PeImage::fromBytes(readFile(fixturePath("dotnet.exe"))));
    QVERIFY(image && image->fileBuffer());
    const ClrWalk walk = walkClr(*image);
    QVERIFY(walk.present && walk.headerOffset > 0 && walk.metadataSigned);
    // What a C# compiler writes for a console program: runtime 2.5, IL only,
    // the first method as the entry point, metadata 1.1 for v4.0.30319 with
    // its five streams.
    QCOMPARE(walk.version, QStringLiteral("v4.0.30319"));
    QCOMPARE(walk.metadataMajor, quint16(1));
    QCOMPARE(walk.metadataMinor, quint16(1));
    QStringList names;
    for (const ClrWalk::Stream& stream : walk.streams)
        names << stream.name;
    QCOMPARE(names, QStringList({"#~", "#Strings", "#US", "#GUID", "#Blob"}));
    QVERIFY(!walk.streamsCut);
    const auto* header = image->at<IMAGE_COR20_HEADER>(quint64(walk.headerOffset));
    QCOMPARE(header->cb, 72u);
    QCOMPARE(header->MajorRuntimeVersion, quint16(2));
    QCOMPARE(header->MinorRuntimeVersion, quint16(5));
    QCOMPARE(header->EntryPointTokenOrRva, 0x06000001u);
    QCOMPARE(clrFlagNames(header->Flags), QStringList{"ILONLY"});
    // Every stream lies inside the metadata.
    for (const ClrWalk::Stream& stream : walk.streams)
        QVERIFY(quint64(stream.offset) + stream.size <= header->MetaDataSize);

    Page page(image.get());
    const QStringList rows = rowsOf(page.view);
    QCOMPARE(rows.size(), 19 + 3 + 5);
    QCOMPARE(rows.first(), QStringLiteral("cb|48"));
    QVERIFY(rows.contains(QStringLiteral("运行时版本|v4.0.30319")));
    QVERIFY(rows.contains(QStringLiteral("EntryPointToken|6000001")));
    QVERIFY(rows.last().startsWith(QStringLiteral("流 #Blob|")));
    QAbstractItemModel* model = page.view.QAbstractItemView::model();
    QVERIFY(model->index(5, 2).data().toString().contains(QLatin1String("ILONLY")));
    // Field rows take edits, the metadata's text rows do not; a stream's
    // offset does.
    QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    QVERIFY(!(model->flags(model->index(21, 1)) & Qt::ItemIsEditable));
    QVERIFY(model->flags(model->index(22, 1)) & Qt::ItemIsEditable);
}

void TestClrView::nativeFileHasNone()
{
    auto image = std::unique_ptr<PeImage>(PeImage::fromBytes(readFile(fixturePath("hello64.exe"))));
    Page page(image.get());
    QCOMPARE(rowsOf(page.view), QStringList{"无.NET头|"});
}

void TestClrView::hostileHeaders()
{
    // A CLR header at the end of the file, cut short.
    {
        PeBuilder builder;
        builder.setDataDirectory(IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR, 0x11F0, 72);
        auto image = std::unique_ptr<PeImage>(PeImage::fromBytes(builder.build()));
        QVERIFY(image && image->fileBuffer());
        QCOMPARE(walkClr(*image).headerOffset, qint64(-1));
        Page page(image.get());
        QCOMPARE(rowsOf(page.view), QStringList{".NET头不在文件中|"});
    }
    // Metadata claiming 65,535 streams and a version longer than allowed.
    for (const quint32 versionLength : {4u, 0x1000u}) {
        QByteArray header(72, '\0');
        qToLittleEndian<quint32>(72, header.data());
        qToLittleEndian<quint32>(0x1100, header.data() + 8); // MetaDataRva
        qToLittleEndian<quint32>(0x100, header.data() + 12);
        const QByteArray root = le32(0x424A5342) + le16(1) + le16(1) + le32(0) + le32(versionLength) +
                                QByteArray("v4\0\0", 4) + le16(0) + le16(0xFFFF) + le32(0x6C) + le32(4) +
                                QByteArray("#~\0\0", 4);
        PeBuilder builder;
        builder.putBytesAtRva(0x1000, header)
            .putBytesAtRva(0x1100, root)
            .setDataDirectory(IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR, 0x1000, 72);
        auto image = std::unique_ptr<PeImage>(PeImage::fromBytes(builder.build()));
        const ClrWalk walk = walkClr(*image);
        QVERIFY(walk.streamsCut);
        if (versionLength == 4) {
            QVERIFY(walk.streams.size() >= 1);
            QCOMPARE(walk.streams.first().name, QStringLiteral("#~"));
            QVERIFY(walk.streams.size() <= 64);
        } else {
            QVERIFY(walk.streams.isEmpty());
        }
        Page page(image.get());
        QVERIFY(rowsOf(page.view).size() >= 19);
    }
}

QTEST_MAIN(TestClrView)
#include "tst_clrview.moc"
