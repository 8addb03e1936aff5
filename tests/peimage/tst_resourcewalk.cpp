// The resource walk and the decoders of what resources hold: the real
// fixtures against Debian's pefile, and crafted trees that loop, nest,
// overflow and leave the file.

#include "edittestsupport.h"
#include "fixtures.h"
#include "headerfields.h"
#include "pebuilder.h"
#include "peimage.h"
#include "resourcecontent.h"
#include "resourcetestsupport.h"
#include "resourcewalk.h"
#include "walklimits.h"

#include <QProcess>
#include <QtTest>

namespace {

// pefile's resource tree, one line per data entry: "type/name/language
// size rva", a name written as its string, an ID as its number; then "V
// key=value" for every version string and "F FileVersionMS ..." for the
// fixed file information.
QStringList pefileResources(const QString& path)
{
    static const char script[] = R"(
import pefile, sys
pe = pefile.PE(sys.argv[1])
def label(entry):
    return str(entry.name) if entry.name is not None else str(entry.id)
for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    for n in t.directory.entries:
        for l in n.directory.entries:
            print('%s/%s/%s %d %x' % (label(t), label(n), label(l), l.data.struct.Size, l.data.struct.OffsetToData))
for info in pe.FileInfo[0]:
    for table in getattr(info, 'StringTable', []):
        for key, value in table.entries.items():
            print('V %s %s=%s' % (table.LangID.decode(), key.decode(), value.decode()))
fixed = pe.VS_FIXEDFILEINFO[0]
print('F %x %x %x %x' % (fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS, fixed.ProductVersionLS))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString label(const ResourceNode& node)
{
    return node.named ? node.name : QString::number(node.id);
}

// A PE32 image whose resource directory, at RVA 0x2000, is `tree`: a
// section of `tree`'s size (at least 0x200) at file offset 0x600.
QByteArray withResources(const QByteArray& tree, quint32 declaredSize = 0)
{
    const quint32 size = quint32(qMax(tree.size(), 0x200) + 0x1FF) & ~0x1FFu;
    PeBuilder builder;
    builder.addSection(".rsrc", 0x2000, size, size, 0x600, PeBuilder::dataCharacteristics, tree)
        .setDataDirectory(IMAGE_DIRECTORY_ENTRY_RESOURCE, 0x2000, declaredSize ? declaredSize : quint32(tree.size()));
    return builder.build();
}

QByteArray directory(quint16 named, quint16 ids)
{
    return le32(0) + le32(0) + le16(4) + le16(0) + le16(named) + le16(ids);
}

QByteArray entry(quint32 name, quint32 offset)
{
    return le32(name) + le32(offset);
}

QByteArray dataEntry(quint32 rva, quint32 size)
{
    return le32(rva) + le32(size) + le32(0) + le32(0);
}

} // namespace

class TestResourceWalk : public QObject {
    Q_OBJECT
private slots:
    void fixturesAgreeWithPefile_data();
    void fixturesAgreeWithPefile();
    void contentOfTheFixture();
    void hostileTrees_data();
    void hostileTrees();
    void namesAreReadInsideTheFileAndCut();
    void manyEntriesEndQuicklyAndAreMarked();
    void contentRunningPastTheFileIsCut();
    void decodersStayInsideWhatTheyAreGiven();
    void iconSizeFromTheImagesOwnHeader_data();
    void iconSizeFromTheImagesOwnHeader();
    void oversizedIconsAreLeftOutOfTheGroup();
    void largeGroupFindsItsMembersInOnePass();
    void groupReadsNoMoreThanOnePreview();
    void fieldIdsFollowThePath();
};

void TestResourceWalk::fixturesAgreeWithPefile_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("PE32") << "hello32.exe";
    QTest::newRow("PE32+") << "hello64.exe";
}

void TestResourceWalk::fixturesAgreeWithPefile()
{
    QFETCH(QString, fixture);
    const QString path = fixturePath(fixture);
    const QStringList oracle = pefileResources(path);
    QVERIFY2(!oracle.isEmpty(), "pefile gave no answer");
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(readFile(path)));
    QVERIFY(image && image->fileBuffer());
    const ResourceWalk walk = walkResources(*image);
    QVERIFY(walk.present);
    QVERIFY(!walk.truncated);

    QStringList ours;
    for (const ResourceNode& node : walk.nodes) {
        QCOMPARE(node.problem, ResourceNode::None);
        if (node.kind != ResourceNode::Data)
            continue;
        QCOMPARE(node.depth, 3);
        const ResourceNode& name = walk.nodes[node.parent];
        const ResourceNode& type = walk.nodes[name.parent];
        ours << QStringLiteral("%1/%2/%3 %4 %5")
                    .arg(label(type), label(name), label(node))
                    .arg(node.dataSize)
                    .arg(node.dataRva, 0, 16);
    }
    QStringList expected;
    QStringList versionStrings;
    QString fixed;
    for (const QString& line : oracle) {
        if (line.startsWith(QLatin1String("V ")))
            versionStrings << line.mid(2);
        else if (line.startsWith(QLatin1String("F ")))
            fixed = line.mid(2);
        else
            expected << line;
    }
    QCOMPARE(ours, expected);
    // The fixture's own types, named where the page names them.
    QStringList types;
    for (const int type : walk.root()->children)
        types << resourceTypeName(walk.nodes[type]);
    QCOMPARE(types, QStringList({"位图 RT_BITMAP", "图标 RT_ICON", "字符串表 RT_STRING", "原始数据 RT_RCDATA",
                                 "图标组 RT_GROUP_ICON", "版本信息 RT_VERSION", "清单 RT_MANIFEST"}));

    // The version resource decodes as pefile reads it.
    int versionNode = -1;
    for (int i = 0; i < walk.nodes.size(); ++i) {
        if (walk.nodes[i].kind == ResourceNode::Data && walk.typeOf(i) >= 0 &&
            walk.nodes[walk.typeOf(i)].id == RT_VERSION)
            versionNode = i;
    }
    QVERIFY(versionNode > 0);
    const VersionInfo info = decodeVersionInfo(resourceBytes(*image, walk.nodes[versionNode]).bytes);
    QVERIFY(info.valid && info.hasFixed && !info.cut);
    QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                 .arg(info.fixed[2], 0, 16)
                 .arg(info.fixed[3], 0, 16)
                 .arg(info.fixed[4], 0, 16)
                 .arg(info.fixed[5], 0, 16),
             fixed);
    QStringList decoded;
    for (const VersionInfo::StringTable& table : info.stringTables) {
        for (const auto& string : table.strings)
            decoded << QStringLiteral("%1 %2=%3").arg(table.key, string.first, string.second);
    }
    QCOMPARE(decoded, versionStrings);
    QCOMPARE(info.translations, QVector<quint32>{0x04B00804u});
    QCOMPARE(versionText(info.fixed[2], info.fixed[3]), QStringLiteral("1.2.3.4"));
}

// What the previews are given: string tables with their IDs, the icon group
// assembled from its members, the bitmap with a file header, the manifest.
void TestResourceWalk::contentOfTheFixture()
{
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(readFile(fixturePath("hello64.exe"))));
    QVERIFY(image && image->fileBuffer());
    const ResourceWalk walk = walkResources(*image);
    const auto dataOf = [&](quint16 type, quint16 id) -> int {
        for (int i = 0; i < walk.nodes.size(); ++i) {
            const ResourceNode& node = walk.nodes[i];
            if (node.kind == ResourceNode::Data && walk.nodes[walk.typeOf(i)].id == type &&
                walk.nodes[node.parent].id == id && !walk.nodes[node.parent].named)
                return i;
        }
        return -1;
    };

    const StringTableBlock first = decodeStringTable(resourceBytes(*image, walk.nodes[dataOf(RT_STRING, 1)]).bytes, 1);
    QCOMPARE(first.strings.size(), 2);
    QCOMPARE(first.strings[0].first, 1u);
    QCOMPARE(first.strings[0].second, QStringLiteral("quorvane fixture"));
    QCOMPARE(first.strings[1].first, 2u);
    QCOMPARE(first.strings[1].second, QStringLiteral("你好"));
    const StringTableBlock second = decodeStringTable(resourceBytes(*image, walk.nodes[dataOf(RT_STRING, 2)]).bytes, 2);
    QCOMPARE(second.strings.size(), 1);
    QCOMPARE(second.strings[0].first, 17u);
    QVERIFY(!first.cut && !second.cut);

    // The group names two icons: a 16×16 DIB and a 48×48 PNG, in that order,
    // each copied whole from its RT_ICON resource.
    const IconGroupAssembly assembly = assembleIconGroup(*image, walk, dataOf(RT_GROUP_ICON, 1));
    QCOMPARE(assembly.missing, 0);
    QCOMPARE(assembly.tooLarge, 0);
    QCOMPARE(assembly.overBudget, 0);
    const QByteArray& ico = assembly.file;
    QCOMPARE(ico.left(6), le16(0) + le16(1) + le16(2));
    const QByteArray png = resourceBytes(*image, walk.nodes[dataOf(RT_ICON, 2)]).bytes;
    QVERIFY(png.startsWith("\x89PNG"));
    QVERIFY(ico.endsWith(png));
    QCOMPARE(quint8(ico[6]), quint8(16));
    QCOMPARE(quint8(ico[6 + 16]), quint8(48));

    // The bitmap's pixels start where the file header says.
    int bitmap = -1;
    for (int i = 0; i < walk.nodes.size(); ++i) {
        if (walk.nodes[i].kind == ResourceNode::Data && walk.nodes[walk.typeOf(i)].id == RT_BITMAP)
            bitmap = i;
    }
    QVERIFY(bitmap > 0);
    QCOMPARE(walk.nodes[walk.nodes[bitmap].parent].name, QStringLiteral("HELLOBMP"));
    const QByteArray bmp = bitmapFile(resourceBytes(*image, walk.nodes[bitmap]).bytes);
    QVERIFY(bmp.startsWith("BM"));
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 10), 14u + 40u);

    const QByteArray manifest = resourceBytes(*image, walk.nodes[dataOf(RT_MANIFEST, 1)]).bytes;
    QVERIFY(looksLikeText(manifest));
    QVERIFY(resourceText(manifest).contains(QLatin1String("Quorvane.Fixture.Hello")));
}

// Trees a linker never writes. The root is at file offset 0x600.
void TestResourceWalk::hostileTrees_data()
{
    QTest::addColumn<QByteArray>("tree");
    QTest::addColumn<int>("nodeCount");
    QTest::addColumn<QString>("problems"); // each node's problem, by index: - loop deep outside

    // The root's one entry leads back to the root.
    QTest::newRow("root points to itself") << directory(0, 1) + entry(3, 0x80000000u) << 2 << "- loop";
    // Root → a → b, and b's entry leads back to a.
    QTest::newRow("grandchild points to its parent")
        << directory(0, 1) + entry(3, 0x80000018u) + directory(0, 1) + entry(1, 0x80000030u) + directory(0, 1) +
               entry(1, 0x80000018u)
        << 4 << "- - - loop";
    // Two entries share one subdirectory: shown twice, walked twice, not a loop.
    QTest::newRow("shared subdirectory") << directory(0, 2) + entry(3, 0x80000020u) + entry(4, 0x80000020u) +
                                                directory(0, 1) + entry(1, 0x38) + dataEntry(0x2100, 4)
                                         << 5 << "- - - - -";
    // Every level points one level down into itself, ten deep.
    QByteArray chain;
    for (int level = 0; level < 10; ++level)
        chain += directory(0, 1) + entry(1, 0x80000000u | quint32((level + 1) * 0x18));
    chain += directory(0, 0);
    QTest::newRow("deeper than the limit") << chain << kMaxResourceDepth + 1 << QStringLiteral("- - - - - - - - deep");
    // A subdirectory and a data entry at addresses no section holds.
    QTest::newRow("outside the file") << directory(0, 2) + entry(3, 0x80100000u) + entry(4, 0x100000) << 3
                                      << "- outside outside";
    // Fewer entries in the file than declared: the root runs to the end.
    // The entries after the first read the data entry's bytes as entries.
    QTest::newRow("entries past the end")
        << directory(0, 0xFFFF) + entry(3, 0x18) + dataEntry(0x2000, 1) << 4 << "- - - -";
}

void TestResourceWalk::hostileTrees()
{
    QFETCH(QByteArray, tree);
    QFETCH(int, nodeCount);
    QFETCH(QString, problems);
    QByteArray file = withResources(tree);
    if (QByteArray(QTest::currentDataTag()) == "entries past the end")
        file = file.left(0x600 + tree.size()); // the section's padding would read as more entries
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(file));
    QVERIFY(image && image->fileBuffer());
    const ResourceWalk walk = walkResources(*image);
    QCOMPARE(walk.nodes.size(), nodeCount);
    QStringList seen;
    for (const ResourceNode& node : walk.nodes) {
        static const char* const names[] = {"-", "loop", "deep", "outside"};
        seen << QString::fromLatin1(names[node.problem]);
        // Every node the walk kept lies where it says, or says it does not.
        if (node.problem != ResourceNode::OutsideFile)
            QVERIFY(image->bytesAt(node.offset, 16)); // both structures are 16 bytes
    }
    QCOMPARE(seen.join(QLatin1Char(' ')), problems);
}

void TestResourceWalk::namesAreReadInsideTheFileAndCut()
{
    // Three named types: a short name, one longer than the limit, and one
    // whose length word says 0xFFFF with the file ending after 3 characters.
    QByteArray tree = directory(3, 0) + entry(0x80000030u, 0x80000060u) + entry(0x80000040u, 0x80000060u) +
                      entry(0x80000800u, 0x80000060u);
    tree += QByteArray(0x30 - tree.size(), '\0');
    tree += le16(3) + QByteArray("A\0B\0C\0", 6);
    tree += QByteArray(0x40 - tree.size(), '\0');
    tree += le16(kMaxResourceNameLength + 10); // characters follow as zeros
    tree += QByteArray(0x60 - tree.size(), '\0');
    tree += directory(0, 0);
    tree += QByteArray(0x800 - tree.size(), '\0');
    tree += le16(0xFFFF) + QByteArray("x\0y\0z\0", 6);
    const QByteArray file = withResources(tree).left(0x600 + tree.size());
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(file));
    QVERIFY(image && image->fileBuffer());
    const ResourceWalk walk = walkResources(*image);
    QCOMPARE(walk.nodes.size(), 4);
    QCOMPARE(walk.nodes[1].name, QStringLiteral("ABC"));
    QVERIFY(!walk.nodes[1].nameCut);
    QCOMPARE(resourceEntryName(walk.nodes[1]), QStringLiteral("\"ABC\""));
    QCOMPARE(walk.nodes[2].name.size(), kMaxResourceNameLength);
    QVERIFY(walk.nodes[2].nameCut);
    QCOMPARE(walk.nodes[3].name, QStringLiteral("xyz"));
    QVERIFY(walk.nodes[3].nameCut);
    QCOMPARE(resourceEntryName(walk.nodes[3]), QStringLiteral("\"xyz…\""));
}

// 65,535 ID entries, each leading to the same directory of 65,535 data
// entries: a walk that took every path would visit 2^32 nodes.
void TestResourceWalk::manyEntriesEndQuicklyAndAreMarked()
{
    const quint32 count = 0xFFFF;
    const quint32 sharedOffset = 16 + count * 8;
    QByteArray tree = directory(0, quint16(count));
    for (quint32 i = 0; i < count; ++i)
        tree += entry(i, 0x80000000u | sharedOffset);
    tree += directory(0, quint16(count));
    const quint32 dataOffset = quint32(tree.size()) + count * 8;
    for (quint32 i = 0; i < count; ++i)
        tree += entry(i, dataOffset);
    tree += dataEntry(0x2000, 4);
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(withResources(tree)));
    QVERIFY(image && image->fileBuffer());
    const ResourceWalk walk = walkResources(*image);
    QVERIFY(walk.truncated);
    QCOMPARE(walk.nodes.size(), kMaxResourceNodes);
    int cut = 0;
    for (const ResourceNode& node : walk.nodes)
        cut += node.childrenCut ? 1 : 0;
    QVERIFY(cut >= 1);
    QCOMPARE(walk.nodes[1].declaredEntries, int(count));
}

void TestResourceWalk::contentRunningPastTheFileIsCut()
{
    // One data entry of 0x10000 bytes at RVA 0x2100; the file ends 0x20
    // bytes into it.
    const QByteArray tree = directory(0, 1) + entry(1, 0x18) + dataEntry(0x2100, 0x10000);
    const QByteArray file = withResources(tree).left(0x600 + 0x120);
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(file));
    QVERIFY(image && image->fileBuffer());
    const ResourceWalk walk = walkResources(*image);
    QCOMPARE(walk.nodes.size(), 2);
    const ResourceBytes bytes = resourceBytes(*image, walk.nodes[1]);
    QCOMPARE(bytes.fileOffset, quint64(0x700));
    QCOMPARE(bytes.bytes.size(), 0x20);
    QVERIFY(bytes.cut);
    QCOMPARE(bytes.declaredSize, 0x10000u);

    // Content whose RVA lies in no section is not read at all.
    const QByteArray nowhere = withResources(directory(0, 1) + entry(1, 0x18) + dataEntry(0x900000, 8));
    const std::unique_ptr<PeImage> other(PeImage::fromBytes(nowhere));
    const ResourceWalk otherWalk = walkResources(*other);
    const ResourceBytes none = resourceBytes(*other, otherWalk.nodes[1]);
    QCOMPARE(none.fileOffset, quint64(0));
    QVERIFY(none.bytes.isEmpty());
    QVERIFY(none.cut);
}

// Each decoder takes bytes that claim more than they hold.
void TestResourceWalk::decodersStayInsideWhatTheyAreGiven()
{
    // A version block whose length runs past the data, with a key and no value.
    QByteArray version = le16(0x4000) + le16(52) + le16(0);
    for (const char c : QByteArray("VS_VERSION_INFO"))
        version += le16(quint16(c));
    version += le16(0);
    const VersionInfo info = decodeVersionInfo(version);
    QVERIFY(info.valid);
    QVERIFY(info.cut);
    QVERIFY(!info.hasFixed);
    QVERIFY(!decodeVersionInfo(QByteArray("\x02\x00", 2)).valid);

    // A string whose length runs past the block keeps what is there.
    const StringTableBlock strings = decodeStringTable(le16(0) + le16(100) + QByteArray("h\0i\0", 4), 3);
    QVERIFY(strings.cut);
    QCOMPARE(strings.strings.size(), 1);
    QCOMPARE(strings.strings[0].first, 33u);
    QCOMPARE(strings.strings[0].second, QStringLiteral("hi"));

    // A group that names more members than it holds.
    const IconGroup group = decodeIconGroup(le16(0) + le16(1) + le16(500) + QByteArray(14, '\x01'));
    QVERIFY(group.valid);
    QCOMPARE(group.members.size(), 1);
    QVERIFY(!decodeIconGroup(le16(0) + le16(7) + le16(1)).valid);

    // A bitmap header larger than the data, and one that is fine.
    QVERIFY(bitmapFile(le32(40) + QByteArray(8, '\0')).isEmpty());
    const QByteArray core = le32(12) + le16(2) + le16(2) + le16(1) + le16(1) + QByteArray(6 + 8, '\0');
    QCOMPARE(qFromLittleEndian<quint32>(bitmapFile(core).constData() + 10), 14u + 12u + 6u);

    QVERIFY(!looksLikeText(QByteArray("MZ\x90\x00\x03", 5)));
    QVERIFY(looksLikeText(QByteArray("\xFF\xFEh\0i\0\0\0", 8)));
    QCOMPARE(resourceText(QByteArray("\xFF\xFEh\0i\0\0\0", 8)), QStringLiteral("hi"));
}

void TestResourceWalk::iconSizeFromTheImagesOwnHeader_data()
{
    using namespace resourcetest;
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<quint64>("width");
    QTest::addColumn<quint64>("height");
    QTest::addColumn<bool>("tooLarge");
    QTest::newRow("PNG 48x48") << pngHead(48, 48) << quint64(48) << quint64(48) << false;
    QTest::newRow("PNG 16384x16384") << pngHead(16384, 16384) << quint64(16384) << quint64(16384) << true;
    QTest::newRow("PNG at the limit") << pngHead(4096, 4096) << quint64(4096) << quint64(4096) << false;
    QTest::newRow("PNG one row past it") << pngHead(4096, 4097) << quint64(4096) << quint64(4097) << true;
    QTest::newRow("PNG of the largest widths")
        << pngHead(0xFFFFFFFFu, 0xFFFFFFFFu) << quint64(0xFFFFFFFFu) << quint64(0xFFFFFFFFu) << true;
    QTest::newRow("PNG cut before its size") << pngHead(16384, 16384).left(20) << quint64(0) << quint64(0) << false;
    QTest::newRow("DIB 16x16") << dibIcon(16, 16) << quint64(16) << quint64(16) << false;
    // A negative height is a top-down image of as many rows.
    QTest::newRow("DIB top-down, far too large")
        << le32(40) + le32(20000) + le32(quint32(-40000)) + QByteArray(28, '\0') << quint64(20000) << quint64(20000)
        << true;
    QTest::newRow("DIB core header") << le32(12) + le16(32) + le16(64) + le16(1) + le16(24) << quint64(32)
                                     << quint64(32) << false;
    QTest::newRow("neither") << QByteArray("GIF89a") << quint64(0) << quint64(0) << false;
}

// The size an icon's decoder allocates comes from the image's own header,
// not from the group entry or the .ico directory, where 0 stands for 256.
void TestResourceWalk::iconSizeFromTheImagesOwnHeader()
{
    QFETCH(QByteArray, image);
    QFETCH(quint64, width);
    QFETCH(quint64, height);
    QFETCH(bool, tooLarge);
    const IconImageSize size = iconImageSize(image);
    QCOMPARE(size.width, width);
    QCOMPARE(size.height, height);
    QCOMPARE(size.tooLarge(), tooLarge);
}

// A group of a 16384 × 16384 PNG (the entry says 0, that is 256) and a small
// DIB: the .ico holds the DIB alone, its directory entry from the DIB's own
// header, and the PNG is counted as too large, never handed to a decoder.
void TestResourceWalk::oversizedIconsAreLeftOutOfTheGroup()
{
    using namespace resourcetest;
    const QByteArray png = pngHead(16384, 16384);
    const QByteArray dib = dibIcon(16, 16);
    const QByteArray tree =
        iconTree({1, 2}, {0, 1}, {png, dib},
                 iconGroup({groupMember(1, 0, quint32(png.size())), groupMember(2, 16, quint32(dib.size()))}));
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(imageWithResources(tree)));
    QVERIFY(image && image->fileBuffer());
    const ResourceWalk walk = walkResources(*image);
    QVERIFY(!walk.truncated);
    const int group = walk.nodes.size() - 1;
    QCOMPARE(walk.nodes[walk.typeOf(group)].id, quint16(RT_GROUP_ICON));
    const IconGroupAssembly assembly = assembleIconGroup(*image, walk, group);
    QCOMPARE(assembly.tooLarge, 1);
    QCOMPARE(assembly.missing, 0);
    QCOMPARE(assembly.overBudget, 0);
    QCOMPARE(assembly.file.left(6), le16(0) + le16(1) + le16(1));
    QCOMPARE(quint8(assembly.file[6]), quint8(16));
    QVERIFY(assembly.file.endsWith(dib));
    QVERIFY(!assembly.file.contains("IHDR"));
}

// 65,535 members beside 65,000 icons, each member naming an icon by ID: the
// icons are indexed once, so the nodes read are at most the walk's nodes
// (a scan per member would read 65,535 times as many). Members 65,001 and
// on name no icon.
void TestResourceWalk::largeGroupFindsItsMembersInOnePass()
{
    using namespace resourcetest;
    const int icons = kLargeGroupIcons;
    const int members = kLargeGroupMembers;
    const QByteArray dib = dibIcon(1, 1);
    const QByteArray tree = largeIconGroupTree(true);
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(imageWithResources(tree)));
    QVERIFY(image && image->fileBuffer());
    const ResourceWalk walk = walkResources(*image);
    QVERIFY(!walk.truncated);
    QCOMPARE(walk.nodes.size(), 1 + 2 + 2 * icons + 2);
    const IconGroupAssembly assembly = assembleIconGroup(*image, walk, walk.nodes.size() - 1);
    QVERIFY2(assembly.nodesLooked <= walk.nodes.size(), qPrintable(QString::number(assembly.nodesLooked)));
    QCOMPARE(assembly.missing, members - icons);
    QCOMPARE(assembly.tooLarge, 0);
    QCOMPARE(assembly.overBudget, 0);
    QCOMPARE(u16At(assembly.file, 4), quint16(icons));
    QCOMPARE(assembly.file.size(), 6 + icons * (16 + dib.size()));
}

// A group naming one 1 MiB image a hundred times takes it as long as the
// images read stay within one preview's bytes, and counts the rest.
void TestResourceWalk::groupReadsNoMoreThanOnePreview()
{
    using namespace resourcetest;
    const QByteArray dib = dibIcon(512, 500); // 1,024,000 pixel bytes and the mask
    QVector<QByteArray> entries(100, groupMember(1, 0, quint32(dib.size())));
    const QByteArray tree = iconTree({1}, {0}, {dib}, iconGroup(entries));
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(imageWithResources(tree)));
    QVERIFY(image && image->fileBuffer());
    const ResourceWalk walk = walkResources(*image);
    const IconGroupAssembly assembly = assembleIconGroup(*image, walk, walk.nodes.size() - 1);
    const int fit = int(kMaxResourcePreviewBytes / quint32(dib.size()));
    QCOMPARE(u16At(assembly.file, 4), quint16(fit));
    QCOMPARE(assembly.overBudget, 100 - fit);
    QCOMPARE(assembly.missing, 0);
    QVERIFY(quint64(assembly.file.size()) <= kMaxResourcePreviewBytes + 6 + 16 * 100);
}

void TestResourceWalk::fieldIdsFollowThePath()
{
    const std::unique_ptr<PeImage> image(PeImage::fromBytes(readFile(fixturePath("hello32.exe"))));
    const ResourceWalk walk = walkResources(*image);
    const int language = walk.nodes[walk.nodes[walk.root()->children[1]].children[0]].children[0];
    QCOMPARE(walk.pathOf(language), QVector<int>({1, 0, 0}));
    QCOMPARE(walk.nodeAt({1, 0, 0}), language);
    QCOMPARE(walk.nodeAt({1, 9}), -1);
    const QVector<HeaderField> root = resourceDirectoryFields(*image, walk.root()->offset, {});
    QCOMPARE(root.first().id, QStringLiteral("Resource.Characteristics"));
    QCOMPARE(resourceEntryFields(*image, walk.nodes[language].entryOffset, {1, 0, 0}).first().id,
             QStringLiteral("Resource[1][0][0].Entry.Name"));
    const QVector<HeaderField> data = resourceDataEntryFields(*image, walk.nodes[language].offset, {1, 0, 0});
    QCOMPARE(data.size(), 4);
    QCOMPARE(data[1].id, QStringLiteral("Resource[1][0][0].Data.Size"));
    QCOMPARE(readFieldValue(*image, data[1]), quint64(walk.nodes[language].dataSize));
}

QTEST_GUILESS_MAIN(TestResourceWalk)
#include "tst_resourcewalk.moc"
