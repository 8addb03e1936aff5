/*
 * Models for the import pages. The import descriptor tree has one top-level row per DLL,
 * fieldsPerDescriptor field rows under each, and a closing row when the walk was cut. A thunk list
 * gives the name or ordinal entries of one DLL. The IAT pages are a list of descriptors with each
 * one's FirstThunk entries. The models keep only the file offsets of the descriptors. Field rows,
 * DLL names, translated texts and formatted time stamps are made when first asked for and kept in
 * mutable caches. Thunk and IAT entry lists are built on request from the descriptor as it reads
 * in the file at that moment, not from the rows already shown.
 */
#include "importmodels.h"

#include "headerfields.h"
#include "pagereport.h"
#include "peimage.h"
#include "truncatedrow.h"
#include "valuetext.h"

#include <QCoreApplication>

namespace {

QString dllName(const PeImage& image, ListReader& reader, quint32 descriptorOffset)
{
    const auto* descriptor = image.at<IMAGE_IMPORT_DESCRIPTOR>(descriptorOffset);
    // A descriptor cut by the file's end has no header to read, so its DLL name is empty.
    if (!descriptor)
        return QString();
    // The name's read is capped at kMaxModuleNameLength bytes.
    return QString::fromUtf8(reader.nameAt(reader.rvaToFoa(descriptor->Name), ListReader::kMaxModuleNameLength));
}

} // namespace

ImportDescriptorWalk listedImportDescriptors(const PeImage& image)
{
    // An image without an import directory gives an empty walk, so the models show no rows.
    if (!image.importDescriptors())
        return {};
    return walkImportDescriptors(image, ImportRunEnd::AtNoNameOrOriginalFirstThunk);
}

ImportDescriptorModel::ImportDescriptorModel(const PeImage* image, ImportDescriptorWalk walk)
    : CellModel(image, {}), offsets(std::move(walk.offsets)), truncated(walk.truncated)
{
}

ImportDescriptorModel::~ImportDescriptorModel() = default;

QVector<FieldRow*> ImportDescriptorModel::makeRows(int descriptor) const
{
    QVector<FieldRow*> made;
    // The descriptor is not range-checked here: fieldRowsOf and fieldRow check it before calling.
    const quint32 offset = offsets[descriptor];
    const auto* header = image->at<IMAGE_IMPORT_DESCRIPTOR>(offset);
    const QString name = dllNameOf(descriptor);
    const QVector<HeaderField> fields = importDescriptorFields(*image, offset, descriptor);
    // At most fieldsPerDescriptor rows are made, and fewer when fewer fields are described.
    for (int k = 0; k < fields.size() && k < fieldsPerDescriptor; ++k) {
        const HeaderField& field = fields[k];
        // Every descriptor has the same five fields: their names and notes
        // are made once, not 16,384 times.
        FieldText& known = fieldTexts[k];
        // The cache slot belongs to the field's position k and is shared by all descriptors. It is
        // translated again only when the raw note or name it was made from differs.
        if (known.source != field.note || known.nameSource != field.name) {
            known = {field.note, field.name, QCoreApplication::translate("HeaderFields", field.note),
                     QString::fromUtf8(field.name)};
        }
        QString note = known.note;
        // The notes hold what the file says: the time and the DLL name.
        if (field.id.endsWith(QLatin1String(".TimeDateStamp"))) {
            // A cut descriptor's stamp counts as 0 here.
            const quint32 stamp = header ? header->TimeDateStamp : 0;
            // Only the last stamp formatted is kept, so a run of descriptors with the same stamp
            // is formatted once.
            if (!stampText || stamp != stampShown) {
                stampShown = stamp;
                stampText = PeImage::formatTimeStamp(stamp);
            }
            note = note.arg(*stampText);
        } else if (field.id.endsWith(QLatin1String(".Name"))) {
            // The Name field's note is the DLL name itself.
            note = name;
        }
        const quint64 value = readFieldValue(*image, field);
        // The row points at the field's bytes in the image, so an edit of its value can be written
        // back there.
        FieldRow* row = makeRow(known.name, fieldValueText(value, field.size), field.size,
                                image->bytesAt(field.offset, quint64(field.size)), note, value);
        row->id = field.id;
        row->depth = 1;
        made.append(row);
    }
    return made;
}

FieldRowList* ImportDescriptorModel::fieldRowsOf(int descriptor) const
{
    auto* list = new FieldRowList;
    // The caller owns the list and its rows. The list is empty for a descriptor out of range or
    // when isLive() fails.
    if (descriptor < 0 || descriptor >= offsets.size() || !isLive())
        return list;
    for (FieldRow* row : makeRows(descriptor))
        list->append(row);
    return list;
}

QVector<ReportRow> ImportDescriptorModel::reportRowsOf(int descriptor, const QString& name, bool ids) const
{
    QVector<ReportRow> made;
    if (descriptor < 0 || descriptor >= offsets.size() || !isLive())
        return made;
    const quint32 offset = offsets[descriptor];
    const auto* header = image->at<IMAGE_IMPORT_DESCRIPTOR>(offset);
    // A descriptor cut by the file's end has only its fields inside: the
    // rows the window makes.
    if (!header)
        return reportRows(*image, fieldRowsOf(descriptor));
    // The field places are worked out once and reused for every descriptor, as offsets relative to
    // the descriptor's start. The id suffix drops this descriptor's own prefix; for example,
    // "Import[3].Name" with prefix "Import[3]." gives "Name".
    if (places.isEmpty()) {
        const QString prefix = QStringLiteral("Import[%1].").arg(descriptor);
        for (const HeaderField& field : importDescriptorFields(*image, offset, descriptor)) {
            FieldPlace place;
            place.at = quint32(field.offset - offset);
            place.size = field.size;
            place.idSuffix = field.id.mid(prefix.size());
            place.name = QString::fromUtf8(field.name);
            place.note = QCoreApplication::translate("HeaderFields", field.note);
            place.stamp = field.id.endsWith(QLatin1String(".TimeDateStamp"));
            place.isName = field.id.endsWith(QLatin1String(".Name"));
            places.append(place);
        }
    }
    QString prefix;
    // Ids are built only when asked for, and then once per descriptor, not once per field.
    if (ids) {
        prefix = QStringLiteral("Import[");
        appendDecimal(prefix, quint64(descriptor));
        prefix += QLatin1String("].");
    }
    // Rows are sized up front and filled in place, one per field place.
    made.resize(places.size());
    for (int k = 0; k < places.size(); ++k) {
        const FieldPlace& place = places[k];
        ReportRow& row = made[k];
        if (ids)
            row.id = prefix + place.idSuffix;
        row.name = place.name;
        // The bytes are read at the descriptor's offset plus the field's place. For example,
        // offset 0x1400 with place 12 reads 0x140C, which is also the row's offset.
        const quint8* data = image->bytesAt(quint64(offset) + place.at, quint64(place.size));
        appendFieldValueText(row.value, readField(data, place.size), place.size);
        if (place.stamp) {
            // Here header is known to be non-null, so the stamp is read straight from the file. It
            // shares the one-entry stamp cache with makeRows.
            if (!stampText || header->TimeDateStamp != stampShown) {
                stampShown = header->TimeDateStamp;
                stampText = PeImage::formatTimeStamp(stampShown);
            }
            row.note = place.note.arg(*stampText);
        } else {
            row.note = place.isName ? name : place.note;
        }
        row.offset = qint64(offset) + place.at;
        row.size = place.size;
    }
    return made;
}

QString ImportDescriptorModel::dllNameAt(int descriptor) const
{
    if (descriptor < 0 || descriptor >= offsets.size())
        return QString();
    const auto known = names.constFind(descriptor);
    // A name not yet cached is read from the file but not stored, unlike dllNameOf.
    return known != names.constEnd() ? *known : dllName(*image, reader(), offsets[descriptor]);
}

FieldRow* ImportDescriptorModel::fieldRow(int descriptor, int field) const
{
    if (descriptor < 0 || descriptor >= offsets.size() || field < 0 || field >= fieldsPerDescriptor || !isLive())
        return nullptr;
    // Sized when a field is first shown: qvpe prints without it.
    if (rows.empty())
        rows.resize(size_t(offsets.size()) * fieldsPerDescriptor);
    // For example, with 5 fields per descriptor, descriptor 2 field 3 is slot 13.
    const size_t first = size_t(descriptor) * fieldsPerDescriptor;
    // An empty slot makes all of the descriptor's rows at once and stores each in its own slot.
    if (!rows[first + size_t(field)]) {
        const QVector<FieldRow*> made = makeRows(descriptor);
        for (int k = 0; k < made.size(); ++k)
            rows[first + size_t(k)].reset(made[k]);
    }
    return rows[first + size_t(field)].get();
}

QModelIndex ImportDescriptorModel::index(int row, int column, const QModelIndex& parent) const
{
    // The row and column are bounded by the counts the parent reports, so field rows exist only
    // under descriptor rows.
    if (row < 0 || column < 0 || column >= columnCount(parent) || row >= rowCount(parent))
        return {};
    // A child's internal id is its descriptor plus one; a top-level row's is 0.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row()) + 1 : 0);
}

QModelIndex ImportDescriptorModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // A field row's parent is its descriptor's row in column 0, rebuilt from the id.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int ImportDescriptorModel::rowCount(const QModelIndex& parent) const
{
    // At the top level there is one row per descriptor, plus the closing row when the walk was
    // cut.
    if (!parent.isValid())
        return offsets.size() + (truncated ? 1 : 0);
    // Only a descriptor's first cell has children; the closing row and field rows have none.
    if (parent.internalId() == 0 && parent.column() == 0 && parent.row() < offsets.size())
        return fieldsPerDescriptor;
    return 0;
}

int ImportDescriptorModel::columnCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 3;
    // Field rows and the closing row give 0 columns to children, matching their row count of 0.
    return parent.internalId() == 0 && parent.row() < offsets.size() ? 3 : 0;
}

bool ImportDescriptorModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

bool ImportDescriptorModel::editable(const QModelIndex& index) const
{
    // A DLL's title row is the page's, and so is the row saying the list
    // was cut; of a field, its name and value (the value is written back),
    // not its note.
    if (index.internalId() == 0)
        return false;
    return index.column() != 2;
}

QString ImportDescriptorModel::dllNameOf(int descriptor) const
{
    auto known = names.constFind(descriptor);
    if (known == names.constEnd())
        known = names.insert(descriptor, dllName(*image, reader(), offsets[descriptor]));
    return *known;
}

QString ImportDescriptorModel::cellText(const QModelIndex& index) const
{
    if (index.internalId() == 0) {
        // The closing row has text only in its first cell.
        if (index.row() >= offsets.size())
            return index.column() == 0 ? truncatedRowText() : QString();
        return index.column() == 0 ? dllNameOf(index.row()) : QString();
    }
    // A field row's internal id names its descriptor, and its row number names the field.
    const FieldRow* row = fieldRow(int(index.internalId() - 1), index.row());
    if (!row)
        return {};
    switch (index.column()) {
    case 0:
        return row->name + QLatin1String("    ");
    case 1:
        return row->valueText;
    default:
        return row->note;
    }
}

CellTips ImportDescriptorModel::cellTips(const QModelIndex& index) const
{
    // Only the name and value cells have a tip, and both show the field's note.
    if (index.internalId() == 0 || index.column() > 1)
        return {};
    const FieldRow* row = fieldRow(int(index.internalId() - 1), index.row());
    if (!row)
        return {};
    return {row->note, QString()};
}

bool ImportDescriptorModel::rangeOf(const QModelIndex& index, FileRange* range) const
{
    // A DLL's row stands for its whole descriptor; its field rows answer
    // through their fields.
    if (index.internalId() != 0 || index.row() >= offsets.size())
        return false;
    *range = {offsets[index.row()], sizeof(IMAGE_IMPORT_DESCRIPTOR)};
    return true;
}

namespace {

// The thunk table's labels, shared by the tables of every DLL.
const QStringList& thunkHeaders()
{
    // The six labels are made once and shared by the thunk list of every DLL.
    static const QStringList headers{QStringLiteral("Thunk RVA"),   QStringLiteral("FirstThunk RVA"),
                                     QStringLiteral("Thunk Value"), QStringLiteral("Hint"),
                                     QStringLiteral("Origianl"),    QStringLiteral("API Name")};
    return headers;
}

// The names measured by a reader of their own: the list keeps the spans,
// not the reader (qvpe holds one list per DLL of 16,384).
QVector<ImportNameSpan> measuredNames(const PeImage& image, const ThunkWalk& walk)
{
    // The reader lives only while the spans are measured; the list later reads through the image
    // itself.
    ListReader reader(image);
    return importNameSpans(image, reader, walk);
}

} // namespace

ThunkList::ThunkList(const PeImage* image, quint32 originalFirstThunk, quint32 firstThunk, ThunkWalk walk)
    : TextList(image, thunkHeaders()), originalFirstThunk(originalFirstThunk), firstThunk(firstThunk),
      firstThunkOffset(image->rvaToFoa(firstThunk)), walk(std::move(walk)), names(measuredNames(*image, this->walk))
{
}

bool ThunkList::appendText(int row, int column, QString& out) const
{
    if (row >= walk.entries.size()) {
        if (column != 0)
            return false;
        out += truncatedRowText();
        return true;
    }
    // Columns 0 and 1 are the entry's RVA in each table. For example, with an 8-byte entry, row 3
    // under an OriginalFirstThunk of 0x3000 is 0x3018. The value column is padded to 2 × entrySize
    // hex digits.
    const quint64 entrySize = quint64(walk.entrySize);
    const quint64 entry = walk.entries[row];
    switch (column) {
    case 0:
        appendListHex(out, originalFirstThunk + row * entrySize, 8);
        return true;
    case 1:
        appendListHex(out, firstThunk + row * entrySize, 8);
        return true;
    case 2:
        appendListHex(out, entry, 2 * walk.entrySize);
        return true;
    default:
        break;
    }
    // An ordinal entry has no hint and no name; only column 4 shows its ordinal.
    if (thunkIsOrdinal(entry, walk.entrySize)) {
        if (column != 4)
            return false;
        appendListHex(out, thunkOrdinal(entry), 4);
        return true;
    }
    const ImportNameSpan& name = names[row];
    // An offset of 0 means the entry has no measured name, and only the hint and name columns come
    // from it.
    if (name.offset == 0 || (column != 3 && column != 5))
        return false;
    if (column == 3) {
        // The hint is the 16-bit value at the name's offset, and the name's text starts two bytes
        // after it.
        appendListHex(out, source->valueAt<quint16>(name.offset).value_or(0), 4);
    } else if (const auto* bytes =
                   reinterpret_cast<const char*>(source->bytesAt(quint64(name.offset) + 2, name.name.length));
               bytes && !name.name.cut) {
        appendUtf8(out, bytes, int(name.name.length));
    } else {
        out += QString::fromUtf8(ListReader(*source).nameOf(quint64(name.offset) + 2, name.name));
    }
    // Both the hint and the name end in two spaces, which textWidth counts.
    out += QLatin1String("  ");
    return true;
}

int ThunkList::textWidth(int row, int column) const
{
    // textWidth follows appendText case by case. It gives -1 where the width is not the character
    // count (the closing row, or a cut or non-ASCII name) and 0 for an empty cell.
    if (row >= walk.entries.size())
        return column == 0 ? -1 : 0;
    const quint64 entrySize = quint64(walk.entrySize);
    const quint64 entry = walk.entries[row];
    switch (column) {
    case 0:
        return listHexWidth(originalFirstThunk + row * entrySize, 8);
    case 1:
        return listHexWidth(firstThunk + row * entrySize, 8);
    case 2:
        return listHexWidth(entry, 2 * walk.entrySize);
    default:
        break;
    }
    if (thunkIsOrdinal(entry, walk.entrySize))
        return column == 4 ? listHexWidth(thunkOrdinal(entry), 4) : 0;
    const ImportNameSpan& name = names[row];
    if (name.offset == 0 || (column != 3 && column != 5))
        return 0;
    if (column == 3)
        return listHexWidth(source->valueAt<quint16>(name.offset).value_or(0), 4) + 2;
    // An ASCII name is as wide as it is long.
    const auto* bytes = reinterpret_cast<const char*>(source->bytesAt(quint64(name.offset) + 2, name.name.length));
    if (!bytes || name.name.cut)
        return -1;
    for (quint32 i = 0; i < name.name.length; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return -1;
    }
    return int(name.name.length) + 2;
}

CellTips ThunkList::tips(int row, int column) const
{
    if (row >= walk.entries.size())
        return {};
    const quint64 entrySize = quint64(walk.entrySize);
    if (column == 1)
        return {ThunkListModel::tr("文件偏移: %1").arg(listHexString(firstThunkOffset + row * entrySize, 8)),
                QString()};
    const quint64 entry = walk.entries[row];
    if (column == 4 && thunkIsOrdinal(entry, walk.entrySize))
        return {ThunkListModel::tr("十进制: %1").arg(thunkOrdinal(entry)), QString()};
    return {};
}

bool ThunkList::range(int row, FileRange* range) const
{
    if (row >= walk.entries.size())
        return false;
    *range = {walk.tableOffset + quint64(row) * quint64(walk.entrySize), quint64(walk.entrySize)};
    return true;
}

ThunkListModel::ThunkListModel(std::unique_ptr<ThunkList> list) : ListModel(std::move(list))
{
}

ThunkListModel::ThunkListModel(const PeImage* image, quint32 originalFirstThunk, quint32 firstThunk, ThunkWalk walk)
    : ListModel(std::unique_ptr<TextList>(new ThunkList(image, originalFirstThunk, firstThunk, std::move(walk))))
{
}

IatDescriptorList::IatDescriptorList(const PeImage* image, ImportDescriptorWalk walk)
    : TextList(image, {}, 2), offsets(std::move(walk.offsets)), truncated(walk.truncated)
{
}

quint32 IatDescriptorList::firstThunk(int descriptor) const
{
    // A descriptor out of range, or cut by the file's end, gives a FirstThunk of 0.
    const auto* header = descriptor >= 0 && descriptor < offsets.size()
                             ? source->at<IMAGE_IMPORT_DESCRIPTOR>(offsets[descriptor])
                             : nullptr;
    return header ? header->FirstThunk : 0;
}

QString IatDescriptorList::text(int row, int column) const
{
    if (row >= offsets.size())
        return column == 0 ? truncatedRowText() : QString();
    // Column 1 is the descriptor's FirstThunk, written as a 4-byte value; any other column is the
    // DLL name, cached once read.
    if (column == 1)
        return fieldValueText(firstThunk(row), 4);
    auto known = names.constFind(row);
    if (known == names.constEnd())
        known = names.insert(row, dllName(*source, reader(), offsets[row]));
    return *known;
}

bool IatDescriptorList::range(int row, FileRange* range) const
{
    if (row >= offsets.size())
        return false;
    *range = {offsets[row], sizeof(IMAGE_IMPORT_DESCRIPTOR)};
    return true;
}

IatDescriptorModel::IatDescriptorModel(const PeImage* image, ImportDescriptorWalk walk)
    : ListModel(std::unique_ptr<TextList>(new IatDescriptorList(image, std::move(walk))))
{
}

IatEntryList::IatEntryList(const PeImage* image, quint32 firstThunk, ThunkWalk walk)
    : TextList(image, {QStringLiteral("FirstThunk RVA"), QStringLiteral("FirstThunk FOA"),
                       IatEntryModel::tr("加载前FirstThunk Value"), IatEntryModel::tr("加载后FirstThunk Value")}),
      firstThunk(firstThunk), walk(std::move(walk))
{
}

bool IatEntryList::appendText(int row, int column, QString& out) const
{
    if (row >= walk.entries.size()) {
        if (column != 0)
            return false;
        out += truncatedRowText();
        return true;
    }
    const quint64 entrySize = quint64(walk.entrySize);
    // The columns are the entry's RVA, its file offset and its value as it is in the file; any
    // other column has no text.
    switch (column) {
    case 0:
        appendHex(out, firstThunk + row * entrySize);
        return true;
    case 1:
        appendHex(out, walk.tableOffset + row * entrySize);
        return true;
    case 2:
        appendHex(out, walk.entries[row]);
        return true;
    default:
        return false;
    }
}

bool IatEntryList::range(int row, FileRange* range) const
{
    if (row >= walk.entries.size())
        return false;
    *range = {walk.tableOffset + quint64(row) * quint64(walk.entrySize), quint64(walk.entrySize)};
    return true;
}

IatEntryModel::IatEntryModel(std::unique_ptr<IatEntryList> list) : ListModel(std::move(list))
{
}

IatEntryModel::IatEntryModel(const PeImage* image, quint32 firstThunk, ThunkWalk walk)
    : ListModel(std::unique_ptr<TextList>(new IatEntryList(image, firstThunk, std::move(walk))))
{
}

std::unique_ptr<ThunkList> ImportDescriptorModel::thunkList(int descriptor) const
{
    if (descriptor < 0 || descriptor >= offsets.size() || !isLive())
        return nullptr;
    // Read from the file as it is now, not from the rows shown.
    const auto* header = image->at<IMAGE_IMPORT_DESCRIPTOR>(offsets[descriptor]);
    if (!header)
        return nullptr;
    const quint32 originalFirstThunk = header->OriginalFirstThunk;
    const quint32 firstThunk = header->FirstThunk;
    return std::unique_ptr<ThunkList>(
        new ThunkList(image, originalFirstThunk, firstThunk, walkThunks(*image, originalFirstThunk)));
}

ThunkListModel* ImportDescriptorModel::thunkModel(int descriptor) const
{
    std::unique_ptr<ThunkList> list = thunkList(descriptor);
    // The caller owns the model; it is null when the descriptor gives no list.
    return list ? new ThunkListModel(std::move(list)) : nullptr;
}

std::unique_ptr<IatEntryList> IatDescriptorList::entryList(int descriptor) const
{
    const quint32 thunk = firstThunk(descriptor);
    // IAT entries are walked from FirstThunk, read from the descriptor at the time of the call.
    return std::unique_ptr<IatEntryList>(new IatEntryList(source, thunk, walkThunks(*source, thunk)));
}

IatEntryModel* IatDescriptorModel::entryModel(int descriptor) const
{
    // The caller owns the new model.
    return new IatEntryModel(descriptors().entryList(descriptor));
}
