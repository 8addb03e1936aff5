/*
 * Shows the content of a pressed resource node as text, a two-column table, a strip of images or a
 * hex dump. The widget is a caption above a stack of five pages, added in an order that
 * setCurrentIndex(shownKind) relies on. showResource first clears, then finds the first data entry
 * at or under the node and reads its bytes with resourceBytes. It builds the caption from the
 * type, name and language, then chooses a decoder by the numeric type ID. It falls back to a hex
 * dump whenever no decoder chose a page. caption, text and tableRows read back what is shown.
 */
#include "resourcepreview.h"

#include "peimage.h"
#include "resourcecontent.h"
#include "resourcewalk.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Images shown of one resource (an .ico holds up to 65,535), and group
// members named in the caption: real groups hold about ten.
constexpr int kMaxShownImages = 64;
// Small icons are shown enlarged to at least this size, pixel for pixel.
constexpr int kShownIconSize = 64;

// The first data entry at or below `node`, depth first.
int firstDataBelow(const ResourceWalk& walk, int node)
{
    // pending is used as a stack and children are pushed in reverse so the first child pops first,
    // e.g. children [5, 6] push 6 then 5 and 5 is visited next.
    QVector<int> pending{node};
    while (!pending.isEmpty()) {
        const int index = pending.takeLast();
        const ResourceNode& candidate = walk.nodes[index];
        if (candidate.kind == ResourceNode::Data)
            return index;
        for (int i = candidate.children.size() - 1; i >= 0; --i)
            pending << candidate.children[i];
    }
    return -1;
}

// The ancestor of `node` at `depth`, or -1.
int ancestorAt(const ResourceWalk& walk, int node, int depth)
{
    while (node >= 0 && walk.nodes[node].depth > depth)
        node = walk.nodes[node].parent;
    // A node already shallower than depth has no such ancestor and gives -1.
    return node >= 0 && walk.nodes[node].depth == depth ? node : -1;
}

// Each line is an 8-digit hex offset, 16 byte columns with an extra gap after the eighth, then the
// bytes as ASCII with non-printables as dots; e.g. base 0x400 gives a second line starting
// "00000410".
QString hexDump(const QByteArray& bytes, quint64 base)
{
    QString text;
    text.reserve(bytes.size() / 16 * 80 + 80);
    for (int line = 0; line < bytes.size(); line += 16) {
        text += QStringLiteral("%1  ").arg(base + quint64(line), 8, 16, QLatin1Char('0'));
        QString ascii;
        for (int i = 0; i < 16; ++i) {
            if (line + i < bytes.size()) {
                const auto byte = quint8(bytes[line + i]);
                text += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0'));
                ascii += byte >= 0x20 && byte < 0x7F ? QChar(byte) : QChar('.');
            } else {
                // A short last line is padded three characters per missing byte so its ASCII
                // column lines up.
                text += QStringLiteral("   ");
            }
            if (i == 7)
                text += QLatin1Char(' ');
        }
        text += QLatin1Char(' ') + ascii + QLatin1Char('\n');
    }
    return text;
}

// The constructor already puts the item under parent; callers may drop the result.
QTreeWidgetItem* addRow(QTreeWidgetItem* parent, const QString& name, const QString& value)
{
    auto* item = new QTreeWidgetItem(parent, {name, value});
    return item;
}

} // namespace

ResourcePreview::ResourcePreview(QWidget* parent) : QWidget(parent)
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 0, 0);
    captionLabel = new QLabel(this);
    captionLabel->setObjectName(QStringLiteral("label_resourceCaption"));
    captionLabel->setWordWrap(true);
    captionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(captionLabel);

    stack = new QStackedWidget(this);
    layout->addWidget(stack, 1);
    // Page order here is blank, text, table, images, hex.
    stack->addWidget(new QWidget(stack)); // Nothing
    textView = new QPlainTextEdit(stack);
    textView->setObjectName(QStringLiteral("text_resource"));
    textView->setReadOnly(true);
    textView->setFont(fixed);
    stack->addWidget(textView);
    table = new QTreeWidget(stack);
    table->setObjectName(QStringLiteral("tree_resourceTable"));
    table->setColumnCount(2);
    table->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    stack->addWidget(table);
    imageArea = new QScrollArea(stack);
    imageArea->setObjectName(QStringLiteral("scroll_resourceImages"));
    imageArea->setWidgetResizable(true);
    stack->addWidget(imageArea);
    hexView = new QPlainTextEdit(stack);
    hexView->setObjectName(QStringLiteral("text_resourceHex"));
    hexView->setReadOnly(true);
    hexView->setLineWrapMode(QPlainTextEdit::NoWrap);
    hexView->setFont(fixed);
    stack->addWidget(hexView);
    // Starts on the blank page with the prompting caption.
    clear();
}

void ResourcePreview::clear()
{
    shownKind = Nothing;
    shownImages.clear();
    textView->clear();
    hexView->clear();
    table->clear();
    // takeWidget releases the image strip and delete frees it; on the first call it gives null,
    // which delete allows.
    delete imageArea->takeWidget();
    stack->setCurrentIndex(Nothing);
    setCaption(tr("选择资源项以查看其内容"));
}

QString ResourcePreview::caption() const
{
    return captionLabel->text();
}

QString ResourcePreview::text() const
{
    // On any page but the hex dump this is the text view's content, empty after clear.
    return shownKind == Hex ? hexView->toPlainText() : textView->toPlainText();
}

// Walks the table depth first in display order, one "name<TAB>value" string per item; children are
// pushed in reverse so the first pops first.
QStringList ResourcePreview::tableRows() const
{
    QStringList rows;
    QVector<QTreeWidgetItem*> pending;
    for (int i = table->topLevelItemCount() - 1; i >= 0; --i)
        pending << table->topLevelItem(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeLast();
        rows << item->text(0) + QLatin1Char('\t') + item->text(1);
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending << item->child(i);
    }
    return rows;
}

void ResourcePreview::setCaption(const QString& text)
{
    captionLabel->setText(text);
}

void ResourcePreview::showResource(const PeImage& image, const ResourceWalk& walk, int node)
{
    clear();
    if (node < 0 || node >= walk.nodes.size())
        return;
    // Only name and language nodes (depth 2 or more) or data entries are previewed; for a name
    // node this is the data of its first language.
    const int dataNode =
        walk.nodes[node].depth >= 2 || walk.nodes[node].kind == ResourceNode::Data ? firstDataBelow(walk, node) : -1;
    if (dataNode < 0)
        return;
    const ResourceNode& data = walk.nodes[dataNode];
    const int typeIndex = walk.typeOf(dataNode);
    const int nameIndex = ancestorAt(walk, dataNode, 2);
    const ResourceNode* type = typeIndex >= 0 ? &walk.nodes[typeIndex] : nullptr;
    // Either pointer is null when the data entry sits too shallow to have that ancestor.
    const ResourceNode* name = nameIndex >= 0 ? &walk.nodes[nameIndex] : nullptr;

    QStringList title;
    if (type)
        title << resourceTypeName(*type);
    if (name)
        title << resourceEntryName(*name);
    // A language is named only for a numbered data entry at the language level.
    if (data.depth == 3 && !data.named)
        title << resourceLanguageName(data.id);
    const ResourceBytes content = resourceBytes(image, data);
    QString captionText = title.join(QLatin1Char(' '));
    // These two cases stop at the caption and leave the blank page shown.
    if (data.problem == ResourceNode::OutsideFile) {
        setCaption(captionText + tr("\n数据项不在文件中"));
        return;
    }
    // A file offset of 0 is taken as an RVA outside every section.
    if (content.fileOffset == 0) {
        setCaption(captionText + tr("\n资源数据不在文件中(RVA %1 不在任何节中)").arg(data.dataRva, 0, 16));
        return;
    }
    // e.g. 1024 bytes at file offset 0x5a00 adds "1024字节   偏移: 0x5a00".
    captionText += tr("   %1字节   偏移: 0x%2").arg(data.dataSize).arg(content.fileOffset, 0, 16);
    if (content.cut) {
        // A cut read exactly as long as kMaxResourcePreviewBytes hit the read cap; any other cut
        // length means the data ran past the end of the file.
        captionText += quint64(content.bytes.size()) == kMaxResourcePreviewBytes
                           ? tr("\n资源过大，只读取前 %1 字节").arg(content.bytes.size())
                           : tr("\n数据超出文件末尾，已截断：声明 %1 字节，文件中只有 %2 字节")
                                 .arg(data.dataSize)
                                 .arg(content.bytes.size());
    }

    // Named types get 0 and so take the default branch.
    const quint16 typeId = type && !type->named ? type->id : 0;
    const QByteArray& bytes = content.bytes;
    switch (typeId) {
    case RT_VERSION: {
        const VersionInfo info = decodeVersionInfo(bytes);
        // Undecodable version info breaks out to the hex dump below.
        if (!info.valid)
            break;
        table->setHeaderLabels({tr("名称"), tr("值")});
        if (info.hasFixed) {
            auto* fixed = new QTreeWidgetItem(table, {QStringLiteral("VS_FIXEDFILEINFO"), QString()});
            // fixed[2] and fixed[3] form the file version and fixed[4] and fixed[5] the product
            // version; afterwards all 13 values are listed raw as 8 hex digits.
            addRow(fixed, QStringLiteral("FileVersion"), versionText(info.fixed[2], info.fixed[3]));
            addRow(fixed, QStringLiteral("ProductVersion"), versionText(info.fixed[4], info.fixed[5]));
            for (int i = 0; i < 13; ++i)
                addRow(fixed, QString::fromLatin1(fixedFileInfoNames()[i]),
                       QStringLiteral("%1").arg(info.fixed[i], 8, 16, QLatin1Char('0')));
        }
        for (const VersionInfo::StringTable& strings : info.stringTables) {
            bool ok = false;
            // The key's first four hex digits are the language and the rest the code page, e.g.
            // "040904B0" gives language 0x0409 and code page 1200.
            const quint16 language = quint16(strings.key.left(4).toUInt(&ok, 16));
            auto* group =
                new QTreeWidgetItem(table, {QStringLiteral("StringFileInfo %1").arg(strings.key),
                                            ok ? resourceLanguageName(language) +
                                                     tr(", 代码页 %1").arg(strings.key.mid(4).toUInt(nullptr, 16))
                                               : QString()});
            for (const auto& entry : strings.strings)
                addRow(group, entry.first, entry.second);
        }
        if (!info.translations.isEmpty()) {
            auto* group = new QTreeWidgetItem(table, {QStringLiteral("VarFileInfo Translation"), QString()});
            for (const quint32 translation : info.translations)
                addRow(group, resourceLanguageName(quint16(translation)), tr("代码页 %1").arg(translation >> 16));
        }
        if (info.cut)
            captionText += tr("\n版本信息的块超出其范围，已截断");
        table->expandAll();
        shownKind = Table;
        break;
    }
    case RT_STRING: {
        // The block's string IDs come from the name's numeric ID, so a named or missing name
        // cannot be decoded.
        if (!name || name->named)
            break;
        const StringTableBlock block = decodeStringTable(bytes, name->id);
        table->setHeaderLabels({QStringLiteral("ID"), tr("字符串")});
        for (const auto& entry : block.strings)
            new QTreeWidgetItem(table, {QString::number(entry.first), entry.second});
        if (block.cut)
            captionText += tr("\n字符串表不完整");
        shownKind = Table;
        break;
    }
    case RT_ICON:
    case RT_CURSOR: {
        // The image's own header says what a decoder would allocate.
        const IconImageSize size = iconImageSize(typeId == RT_CURSOR ? bytes.mid(4) : bytes);
        if (size.tooLarge()) {
            captionText += tr("\n图像过大(%1×%2)，不解码").arg(size.width).arg(size.height);
            break;
        }
        // The hotspot is two little-endian 16-bit values, e.g. bytes 05 00 0A 00 give (5, 10).
        if (showImages(iconFile(bytes, typeId == RT_CURSOR), "ICO",
                       typeId == RT_CURSOR && bytes.size() >= 4 ? tr("热点: (%1, %2)")
                                                                      .arg(quint8(bytes[0]) | quint8(bytes[1]) << 8)
                                                                      .arg(quint8(bytes[2]) | quint8(bytes[3]) << 8)
                                                                : QString()))
            shownKind = Images;
        break;
    }
    case RT_GROUP_ICON:
    case RT_GROUP_CURSOR: {
        // The group's member images are gathered from elsewhere in the walk; the counts of
        // missing, oversized and over-budget members go into the caption.
        const IconGroupAssembly assembly = assembleIconGroup(image, walk, dataNode);
        const IconGroup group = decodeIconGroup(bytes);
        QStringList members;
        for (const IconGroup::Member& member : group.members.mid(0, kMaxShownImages))
            members << tr("#%1 %2×%3 %4位").arg(member.id).arg(member.width).arg(member.height).arg(member.bitCount);
        // At most 64 members are named, then the total, e.g. 70 members end with "… 共70个".
        if (group.members.size() > kMaxShownImages)
            members << tr("… 共%1个").arg(group.members.size());
        if (!members.isEmpty())
            captionText += tr("\n成员: ") + members.join(QStringLiteral(", "));
        if (assembly.missing > 0)
            captionText += tr("\n%1个图像不在文件中").arg(assembly.missing);
        if (assembly.tooLarge > 0)
            captionText += tr("\n%1个图像过大，不解码").arg(assembly.tooLarge);
        if (assembly.overBudget > 0)
            captionText +=
                tr("\n图像总计超过 %1 字节，%2个图像未读取").arg(kMaxResourcePreviewBytes).arg(assembly.overBudget);
        if (showImages(assembly.file, "ICO"))
            shownKind = Images;
        break;
    }
    case RT_BITMAP:
        if (showImages(bitmapFile(bytes), "BMP"))
            shownKind = Images;
        break;
    case RT_MANIFEST:
    case RT_HTML:
    case RT_DLGINCLUDE:
        showText(resourceText(bytes));
        break;
    default:
        // Unknown or named types are shown as text only if the bytes look like text; otherwise
        // they fall through to the hex dump.
        if (looksLikeText(bytes))
            showText(resourceText(bytes));
        break;
    }
    // Also catches decoders that failed, such as images that would not decode.
    if (shownKind == Nothing)
        showHex(bytes, content.fileOffset);
    if (shownKind == Hex && bytes.size() > kMaxDumpBytes)
        captionText += tr("\n仅显示前 %1 字节").arg(kMaxDumpBytes);
    setCaption(captionText);
    stack->setCurrentIndex(shownKind);
}

void ResourcePreview::showText(const QString& text)
{
    textView->setPlainText(text);
    shownKind = Text;
}

void ResourcePreview::showHex(const QByteArray& bytes, quint64 fileOffset)
{
    // Offsets start at the data's file offset so the dump's addresses match the file.
    hexView->setPlainText(hexDump(bytes.left(kMaxDumpBytes), fileOffset));
    shownKind = Hex;
}

bool ResourcePreview::showImages(const QByteArray& file, const char* format, const QString& extra)
{
    if (file.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // imageCount can be 0 when the reader cannot count, so one image is still tried; at most 64
    // are read.
    const int count = qMax(reader.imageCount(), 1);
    QVector<QImage> decoded;
    for (int i = 0; i < count && i < kMaxShownImages; ++i) {
        // Every image after the first needs a successful jump, and a failed jump ends the loop.
        if (i > 0 && !reader.jumpToNextImage())
            break;
        const QSize size = reader.size();
        // The size is checked before read so an image over the pixel limit is skipped without
        // decoding; an unknown size is read anyway.
        if (size.isValid() && quint64(size.width()) * quint64(size.height()) > kMaxPreviewImagePixels)
            continue;
        QImage image = reader.read();
        if (!image.isNull())
            decoded << image;
    }
    if (decoded.isEmpty())
        return false;

    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    for (const QImage& image : decoded) {
        auto* cell = new QVBoxLayout;
        auto* picture = new QLabel(strip);
        const int longest = qMax(image.width(), image.height());
        // Integer enlargement up to 64 pixels on the long side: 16×16 gives 4, 20×10 gives 3
        // (60×30), and 48×48 gives 1, so it stays unscaled.
        const int factor = longest > 0 && longest < kShownIconSize ? kShownIconSize / longest : 1;
        picture->setPixmap(QPixmap::fromImage(
            factor > 1 ? image.scaled(image.size() * factor, Qt::KeepAspectRatio, Qt::FastTransformation) : image));
        picture->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        cell->addWidget(picture);
        QString text = tr("%1×%2  %3位").arg(image.width()).arg(image.height()).arg(image.depth());
        if (factor > 1)
            text += tr("  (放大%1倍)").arg(factor);
        if (!extra.isEmpty())
            text += QLatin1Char('\n') + extra;
        auto* label = new QLabel(text, strip);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        cell->addWidget(label);
        row->addLayout(cell);
    }
    row->addStretch(1);
    // The scroll area takes the strip, and clear deletes it.
    imageArea->setWidget(strip);
    shownImages = decoded;
    return true;
}
