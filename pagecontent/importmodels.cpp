#include "importmodels.h"

#include "headerfields.h"
#include "peimage.h"
#include "truncatedrow.h"
#include "valuetext.h"

#include <QCoreApplication>

namespace {

// Lower-case hexadecimal; zero-filled to `digits` only under the full-bytes
// switch. The prefix and decimal switches do not apply to these lists.
QString hexText(quint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, valueStyle().fullBytes ? digits : 0, 16, QLatin1Char('0'));
}

QString dllName(const PeImage& image, ListReader& reader, quint32 descriptorOffset)
{
    const auto* descriptor = image.at<IMAGE_IMPORT_DESCRIPTOR>(descriptorOffset);
    if (!descriptor)
        return QString();
    return QString::fromUtf8(reader.nameAt(reader.rvaToFoa(descriptor->Name), ListReader::kMaxModuleNameLength));
}

} // namespace

ImportDescriptorWalk listedImportDescriptors(const PeImage& image)
{
    if (!image.importDescriptors())
        return {};
    return walkImportDescriptors(image, ImportRunEnd::AtNoNameOrOriginalFirstThunk);
}

ImportDescriptorModel::ImportDescriptorModel(const PeImage* image, ImportDescriptorWalk walk)
    : CellModel(image, {}), offsets(std::move(walk.offsets)), truncated(walk.truncated),
      rows(size_t(this->offsets.size()) * fieldsPerDescriptor)
{
}

ImportDescriptorModel::~ImportDescriptorModel() = default;

void ImportDescriptorModel::makeRows(int descriptor) const
{
    const quint32 offset = offsets[descriptor];
    const auto* header = image->at<IMAGE_IMPORT_DESCRIPTOR>(offset);
    const QString name = dllNameOf(descriptor);
    const QVector<HeaderField> fields = importDescriptorFields(*image, offset, descriptor);
    for (int k = 0; k < fields.size() && k < fieldsPerDescriptor; ++k) {
        const HeaderField& field = fields[k];
        QString note = QCoreApplication::translate("HeaderFields", field.note);
        // The notes hold what the file says: the time and the DLL name.
        if (field.id.endsWith(QLatin1String(".TimeDateStamp")))
            note = note.arg(PeImage::formatTimeStamp(header ? header->TimeDateStamp : 0));
        else if (field.id.endsWith(QLatin1String(".Name")))
            note = name;
        const quint64 value = readFieldValue(*image, field);
        FieldRow* row = makeRow(QString::fromUtf8(field.name), fieldValueText(value, field.size), field.size,
                                image->bytesAt(field.offset, quint64(field.size)), note, value);
        row->id = field.id;
        row->depth = 1;
        rows[size_t(descriptor) * fieldsPerDescriptor + size_t(k)].reset(row);
    }
}

FieldRow* ImportDescriptorModel::fieldRow(int descriptor, int field) const
{
    if (descriptor < 0 || descriptor >= offsets.size() || field < 0 || field >= fieldsPerDescriptor || !isLive())
        return nullptr;
    const size_t at = size_t(descriptor) * fieldsPerDescriptor + size_t(field);
    if (!rows[at])
        makeRows(descriptor);
    return rows[at].get();
}

QModelIndex ImportDescriptorModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount(parent) || row >= rowCount(parent))
        return {};
    // A child's internal id is its descriptor plus one; a top-level row's is 0.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row()) + 1 : 0);
}

QModelIndex ImportDescriptorModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int ImportDescriptorModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return offsets.size() + (truncated ? 1 : 0);
    if (parent.internalId() == 0 && parent.column() == 0 && parent.row() < offsets.size())
        return fieldsPerDescriptor;
    return 0;
}

int ImportDescriptorModel::columnCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 3;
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

Cell ImportDescriptorModel::cell(const QModelIndex& index) const
{
    if (index.internalId() == 0) {
        if (index.row() >= offsets.size())
            return index.column() == 0 ? Cell(truncatedRowText()) : Cell();
        return index.column() == 0 ? Cell(dllNameOf(index.row())) : Cell();
    }
    const FieldRow* row = fieldRow(int(index.internalId() - 1), index.row());
    if (!row)
        return {};
    switch (index.column()) {
    case 0:
        return {QStringLiteral("%1    ").arg(row->name), row->note};
    case 1:
        return {row->valueText, row->note};
    default:
        return {row->note};
    }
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

ThunkListModel::ThunkListModel(const PeImage* image, quint32 originalFirstThunk, quint32 firstThunk, ThunkWalk walk)
    : ListModel(image,
                {QStringLiteral("Thunk RVA"), QStringLiteral("FirstThunk RVA"), QStringLiteral("Thunk Value"),
                 QStringLiteral("Hint"), QStringLiteral("Origianl"), QStringLiteral("API Name")},
                walk.entries.size() + (walk.truncated ? 1 : 0)),
      originalFirstThunk(originalFirstThunk), firstThunk(firstThunk), firstThunkOffset(image->rvaToFoa(firstThunk)),
      walk(std::move(walk)), names(importNameSpans(*image, reader(), this->walk))
{
}

Cell ThunkListModel::cellAt(int row, int column) const
{
    if (row >= walk.entries.size())
        return column == 0 ? Cell{truncatedRowText()} : Cell{};
    const quint64 entrySize = quint64(walk.entrySize);
    const quint64 entry = walk.entries[row];
    switch (column) {
    case 0:
        return {hexText(originalFirstThunk + row * entrySize, 8)};
    case 1:
        return {hexText(firstThunk + row * entrySize, 8),
                tr("文件偏移: %1").arg(hexText(firstThunkOffset + row * entrySize, 8))};
    case 2:
        return {hexText(entry, 2 * walk.entrySize)};
    default:
        break;
    }
    if (thunkIsOrdinal(entry, walk.entrySize)) {
        const quint16 ordinal = thunkOrdinal(entry);
        return column == 4 ? Cell{hexText(ordinal, 4), tr("十进制: %1").arg(ordinal)} : Cell{};
    }
    const ImportNameSpan& name = names[row];
    if (name.offset == 0)
        return {};
    if (column == 3)
        return {QStringLiteral("%1  ").arg(hexText(image->valueAt<quint16>(name.offset).value_or(0), 4))};
    if (column == 5)
        return {QStringLiteral("%1  ").arg(QString::fromUtf8(reader().nameOf(quint64(name.offset) + 2, name.name)))};
    return {};
}

bool ThunkListModel::rangeOf(const QModelIndex& index, FileRange* range) const
{
    if (index.row() >= walk.entries.size())
        return false;
    *range = {walk.tableOffset + quint64(index.row()) * quint64(walk.entrySize), quint64(walk.entrySize)};
    return true;
}

IatDescriptorModel::IatDescriptorModel(const PeImage* image, ImportDescriptorWalk walk)
    : ListModel(image, {}, walk.offsets.size() + (walk.truncated ? 1 : 0), 2), offsets(std::move(walk.offsets))
{
}

quint32 IatDescriptorModel::firstThunk(int descriptor) const
{
    const auto* header = descriptor >= 0 && descriptor < offsets.size()
                             ? image->at<IMAGE_IMPORT_DESCRIPTOR>(offsets[descriptor])
                             : nullptr;
    return header ? header->FirstThunk : 0;
}

Cell IatDescriptorModel::cellAt(int row, int column) const
{
    if (row >= offsets.size())
        return column == 0 ? Cell{truncatedRowText()} : Cell{};
    if (column == 1)
        return {fieldValueText(firstThunk(row), 4)};
    auto known = names.constFind(row);
    if (known == names.constEnd())
        known = names.insert(row, dllName(*image, reader(), offsets[row]));
    return {*known};
}

bool IatDescriptorModel::rangeOf(const QModelIndex& index, FileRange* range) const
{
    if (index.row() >= offsets.size())
        return false;
    *range = {offsets[index.row()], sizeof(IMAGE_IMPORT_DESCRIPTOR)};
    return true;
}

IatEntryModel::IatEntryModel(const PeImage* image, quint32 firstThunk, ThunkWalk walk)
    : ListModel(image,
                {QStringLiteral("FirstThunk RVA"), QStringLiteral("FirstThunk FOA"), tr("加载前FirstThunk Value"),
                 tr("加载后FirstThunk Value")},
                walk.entries.size() + (walk.truncated ? 1 : 0)),
      firstThunk(firstThunk), walk(std::move(walk))
{
}

Cell IatEntryModel::cellAt(int row, int column) const
{
    if (row >= walk.entries.size())
        return column == 0 ? Cell{truncatedRowText()} : Cell{};
    const quint64 entrySize = quint64(walk.entrySize);
    switch (column) {
    case 0:
        return {QString::number(firstThunk + row * entrySize, 16)};
    case 1:
        return {QString::number(walk.tableOffset + row * entrySize, 16)};
    case 2:
        return {QString::number(walk.entries[row], 16)};
    default:
        return {};
    }
}

bool IatEntryModel::rangeOf(const QModelIndex& index, FileRange* range) const
{
    if (index.row() >= walk.entries.size())
        return false;
    *range = {walk.tableOffset + quint64(index.row()) * quint64(walk.entrySize), quint64(walk.entrySize)};
    return true;
}

ThunkListModel* ImportDescriptorModel::thunkModel(int descriptor) const
{
    const FieldRow* originalFirstThunkRow = fieldRow(descriptor, 0);
    const FieldRow* firstThunkRow = fieldRow(descriptor, 4);
    if (!originalFirstThunkRow || !firstThunkRow)
        return nullptr;
    const auto originalFirstThunk = quint32(readField(originalFirstThunkRow->data, originalFirstThunkRow->size));
    const auto firstThunk = quint32(readField(firstThunkRow->data, firstThunkRow->size));
    return new ThunkListModel(image, originalFirstThunk, firstThunk, walkThunks(*image, originalFirstThunk));
}

IatEntryModel* IatDescriptorModel::entryModel(int descriptor) const
{
    const quint32 thunk = firstThunk(descriptor);
    return new IatEntryModel(image, thunk, walkThunks(*image, thunk));
}
