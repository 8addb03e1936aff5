/*
 * Lists the strings scanStrings() finds in the image, filtered by text, and lets the user save the
 * list or jump to a string. DialogStrings owns a StringListModel, which holds one whole scan plus
 * a vector of indices for the rows passing the filter; cells are formatted only when asked.
 * setImage() and each change of the least length run scan(), which replaces the model's data and
 * reapplies the current filter; typing in the filter only rebuilds the index vector. Pressing a
 * row emits found() with that string's offset and byte length.
 */
#include "dialogstrings.h"

#include "exportfile.h"
#include "headerfields.h"
#include "peimage.h"
#include "treeview.h"
#include "truncatedrow.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

// The strings of one scan, those containing the filter text, written when a
// view asks for a cell: a file may hold a million of them.
class StringListModel : public QAbstractTableModel {
public:
    // Takes over a fresh scan and its section names, which are indexed by a string's 1-based
    // section number, and shows every string.
    void reset(StringScan found, QStringList sectionNames)
    {
        beginResetModel();
        scan = std::move(found);
        sections = std::move(sectionNames);
        shown.clear();
        shown.reserve(scan.strings.size());
        for (int i = 0; i < scan.strings.size(); ++i)
            shown.append(i);
        endResetModel();
    }

    // Rebuilds the indices from the whole scan each time, so narrowing and widening the filter
    // both work; empty text matches all, and case is ignored.
    void filter(const QString& text)
    {
        beginResetModel();
        shown.clear();
        for (int i = 0; i < scan.strings.size(); ++i) {
            if (text.isEmpty() || scan.strings[i].text.contains(text, Qt::CaseInsensitive))
                shown.append(i);
        }
        endResetModel();
    }

    // Maps a view row to its string through `shown`; the extra row for a truncated scan, or any
    // row out of range, gives null.
    const FoundString* at(int row) const
    {
        return row >= 0 && row < shown.size() ? &scan.strings[shown[row]] : nullptr;
    }
    int stringCount() const { return shown.size(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // One row more than the strings when the scan was truncated; it shows truncatedRowText()
        // in the string column only.
        return parent.isValid() ? 0 : shown.size() + (scan.truncated ? 1 : 0);
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 4; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const FoundString* found = at(index.row());
        if (!found)
            return index.column() == 3 ? QVariant(truncatedRowText()) : QVariant();
        switch (index.column()) {
        case 0:
            return QString::number(found->offset, 16);
        case 1:
            // Section n names sections[n - 1]; section 0, or one past the names, leaves the cell
            // empty.
            return found->section > 0 && found->section <= sections.size() ? sections[found->section - 1] : QString();
        case 2:
            return found->utf16 ? QStringLiteral("UTF-16") : QStringLiteral("ASCII");
        default:
            return found->text;
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, orientation, role);
        // Translated once, on the first header request, and kept.
        static const QStringList labels = {QCoreApplication::translate("DialogStrings", "偏移"),
                                           QCoreApplication::translate("DialogStrings", "区段"),
                                           QCoreApplication::translate("DialogStrings", "类型"),
                                           QCoreApplication::translate("DialogStrings", "字符串")};
        return labels.value(section);
    }

private:
    StringScan scan;
    QStringList sections;
    QVector<int> shown;
};

DialogStrings::DialogStrings(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("字符串列表"));
    resize(720, 480);
    minLength = new QSpinBox(this);
    minLength->setObjectName(QStringLiteral("spin_minLength"));
    minLength->setRange(1, 256);
    minLength->setValue(defaultMinLength);
    minLength->setPrefix(tr("最短: "));
    filterText = new QLineEdit(this);
    filterText->setObjectName(QStringLiteral("line_filter"));
    filterText->setPlaceholderText(tr("过滤"));
    filterText->setClearButtonEnabled(true);
    count = new QLabel(this);
    count->setObjectName(QStringLiteral("label_count"));
    auto* save = new QPushButton(tr("保存到文件…"), this);
    save->setObjectName(QStringLiteral("btn_save"));
    connect(save, &QPushButton::clicked, this, &DialogStrings::saveList);
    // The model has no parent; the destructor detaches it from the table before deleting it.
    model = new StringListModel;
    table = new QTableView(this);
    table->setObjectName(QStringLiteral("tableView_strings"));
    table->setModel(model);
    TreeView::setUpReadOnlyList(table);
    connect(minLength, QOverload<int>::of(&QSpinBox::valueChanged), this, &DialogStrings::scan);
    connect(filterText, &QLineEdit::textChanged, this, &DialogStrings::filter);
    connect(table, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        // The truncated row has no string, so pressing it emits nothing.
        if (const FoundString* string = model->at(index.row()))
            emit found(string->offset, string->byteLength);
    });

    auto* line = new QHBoxLayout;
    line->addWidget(minLength);
    line->addWidget(filterText, 1);
    line->addWidget(count);
    line->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addWidget(table, 1);
}

DialogStrings::~DialogStrings()
{
    // The view loses its model first, so it never reads a deleted one.
    table->setModel(nullptr);
    delete model;
}

void DialogStrings::setImage(const PeImage* shown)
{
    image = shown;
    scan();
}

int DialogStrings::shownCount() const
{
    return model->stringCount();
}

QString DialogStrings::listText() const
{
    QString text;
    // Walks rowCount() and reads cells through data(), so the file holds exactly the table's rows,
    // the truncated row included.
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (column > 0)
                text += QLatin1Char('\t');
            // A tab inside a string becomes the two characters \t so it cannot split a column.
            text += model->index(row, column).data().toString().replace(QLatin1Char('\t'), QLatin1String("\\t"));
        }
        text += QLatin1Char('\n');
    }
    return text;
}

void DialogStrings::saveList()
{
    if (!image || !image->fileBuffer())
        return;
    const QString opened = image->filePath();
    // Passing the opened path starts the dialog in its folder and lets writeOrSay() refuse to
    // write over it.
    const QString path = ExportFile::choose(this, tr("保存到文件"), tr("文本文件 (*.txt);;所有文件 (*)"), opened);
    if (path.isEmpty())
        return;
    const QByteArray bytes = listText().toUtf8();
    ExportFile::writeOrSay(this, path, bytes.constData(), bytes.size(), opened);
}

void DialogStrings::scan()
{
    QStringList sections;
    StringScan found;
    // Without an image or its bytes, the model gets an empty scan and no section names.
    if (image && image->fileBuffer()) {
        found = scanStrings(*image, minLength->value());
        for (int i = 0; i < image->sectionCount(); ++i) {
            const IMAGE_SECTION_HEADER* header = image->sectionHeader(i);
            // A missing header still adds an empty name, keeping entry i for section number i + 1.
            sections << (header ? decodeSectionName(*header) : QString());
        }
    }
    model->reset(std::move(found), sections);
    filter();
}

void DialogStrings::filter()
{
    model->filter(filterText->text());
    // Counts filtered strings, leaving out the truncated row.
    count->setText(tr("共%1个").arg(model->stringCount()));
}
