#include "dialogcount.h"
#include "debuglog.h"
#include "ui_dialogcount.h"

#include "peimage.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>
#include <QSignalBlocker>

#include <limits>

namespace {

enum InputMode { VaInput = 0, RvaInput = 1, OffsetInput = 2 };

const QString editedStyle = QStringLiteral(" QLineEdit  { background-color: rgb(255, 255, 255); }");
const QString idleStyle = QStringLiteral(" QLineEdit  { background-color: rgb(240, 240, 240); }");
// The data line before anything is computed.
const QString emptyDataMask = QStringLiteral("HH HH HH HH HH HH HH HH");
// Grey on grey until the user puts the cursor into the bytes.
const QString dataShownStyle =
    QStringLiteral(" QLineEdit  { background-color: rgb(240, 240, 240); color : rgb(120,120,120); }");

QString hex(quint64 value)
{
    return QStringLiteral("%1").arg(value, 0, 16);
}

// Text that does not convert counts as 0.
quint64 hexValue(const QLineEdit* line)
{
    return line->text().toULongLong(nullptr, 16);
}

} // namespace

DialogCount::DialogCount(QWidget* parent, PeImage* image) : QDialog(parent), ui(new Ui::DialogCount), image(image)
{
    ui->setupUi(this);
    inputMode = VaInput;
    loadReference();

    // Laid out for the Chinese texts; a longer translation gets the width its
    // layout asks for.
    setFixedSize(qMax(365, minimumSizeHint().width()), 360);
    const QRegExp addressText(QStringLiteral("[a-fA-F0-9s]+"), Qt::CaseSensitive);
    for (QLineEdit* line : {ui->line_raw, ui->line_rva, ui->line_va})
        line->setValidator(new QRegExpValidator(addressText, this));
    ui->line_data->setInputMask(emptyDataMask);

    connect(ui->line_raw, &QLineEdit::returnPressed, this, &DialogCount::on_btn_count_clicked);
    connect(ui->line_rva, &QLineEdit::returnPressed, this, &DialogCount::on_btn_count_clicked);
    connect(ui->line_va, &QLineEdit::returnPressed, this, &DialogCount::on_btn_count_clicked);
    connect(ui->btn_close, &QAbstractButton::pressed, this, &QWidget::close);
    buildTimeTab();
}

void DialogCount::buildTimeTab()
{
    auto* grid = new QGridLayout(ui->tab_2);
    const auto label = [grid](int row, const QString& text) { grid->addWidget(new QLabel(text), row, 0); };
    stampHex = new QLineEdit;
    stampHex->setObjectName(QStringLiteral("line_stampHex"));
    stampHex->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[a-fA-F0-9]{1,8}")), stampHex));
    stampDecimal = new QLineEdit;
    stampDecimal->setObjectName(QStringLiteral("line_stampDec"));
    stampDecimal->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{1,10}")), stampDecimal));
    stampUtc = new QDateTimeEdit;
    stampUtc->setObjectName(QStringLiteral("dateTime_utc"));
    stampUtc->setTimeSpec(Qt::UTC);
    stampUtc->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    stampUtc->setDateTimeRange(QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
                               QDateTime::fromSecsSinceEpoch(0xFFFFFFFFll, Qt::UTC));
    stampLocal = new QLineEdit;
    stampLocal->setObjectName(QStringLiteral("line_stampLocal"));
    stampLocal->setReadOnly(true);
    stampNoteLabel = new QLabel;
    stampNoteLabel->setObjectName(QStringLiteral("label_stampNote"));
    stampNoteLabel->setWordWrap(true);
    auto* reload = new QPushButton(tr("刷新"));
    reload->setObjectName(QStringLiteral("btn_stampPush"));
    label(0, tr("时间戳(16进制)"));
    grid->addWidget(stampHex, 0, 1);
    label(1, tr("时间戳(10进制)"));
    grid->addWidget(stampDecimal, 1, 1);
    label(2, tr("UTC时间"));
    grid->addWidget(stampUtc, 2, 1);
    label(3, tr("本地时间"));
    grid->addWidget(stampLocal, 3, 1);
    grid->addWidget(stampNoteLabel, 4, 0, 1, 2);
    grid->addWidget(reload, 5, 1, Qt::AlignRight);
    grid->setRowStretch(6, 1);

    connect(stampHex, &QLineEdit::textEdited, this,
            [this](const QString& text) { showStamp(text.toUInt(nullptr, 16), stampHex); });
    connect(stampDecimal, &QLineEdit::textEdited, this, [this](const QString& text) {
        const quint64 value = text.toULongLong();
        showStamp(quint32(qMin<quint64>(value, 0xFFFFFFFFu)), stampDecimal);
    });
    connect(stampUtc, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& time) {
        if (stampUtc->hasFocus())
            showStamp(quint32(time.toSecsSinceEpoch()), stampUtc);
    });
    connect(reload, &QPushButton::clicked, this, &DialogCount::loadStamp);
    loadStamp();
}

QString DialogCount::stampNote(quint32 stamp, qint64 now)
{
    // Nothing was linked before 1990; a time after now is a hash or a lie.
    static const qint64 earliest = QDateTime(QDate(1990, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    if (qint64(stamp) < earliest)
        return tr("早于1990年：可能不是时间");
    if (qint64(stamp) > now)
        return tr("晚于当前时间：可能不是时间(可复现的构建在此存放哈希)");
    return QString();
}

void DialogCount::loadStamp()
{
    const bool parsed = image && image->fileBuffer() && image->fileHeader();
    showStamp(parsed ? image->fileHeader()->TimeDateStamp : 0, nullptr);
}

void DialogCount::showStamp(quint32 stamp, const QObject* typedInto)
{
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(qint64(stamp), Qt::UTC);
    if (typedInto != stampHex)
        stampHex->setText(QString::number(stamp, 16));
    if (typedInto != stampDecimal)
        stampDecimal->setText(QString::number(stamp));
    if (typedInto != stampUtc) {
        const QSignalBlocker quiet(stampUtc);
        stampUtc->setDateTime(utc);
    }
    stampLocal->setText(utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    stampNoteLabel->setText(stampNote(stamp, QDateTime::currentSecsSinceEpoch()));
}

DialogCount::~DialogCount()
{
    delete ui;
}

void DialogCount::loadReference()
{
    const bool loaded = image && image->fileBuffer();
    // A failed re-parse leaves a buffer without header pointers.
    const bool parsed = loaded && image->fileHeader() && image->ntHeaders32();

    referenceWatch = loaded ? image->watch() : BufferWatch();
    fileSize = loaded ? quint64(image->fileSize()) : 0;
    sectionCount = parsed ? image->sectionCount() : 0;
    imageBase = parsed ? image->imageBase() : 0;
    fileAlignment = parsed ? image->fileAlignment() : 0;
    sectionAlignment = parsed ? image->sectionAlignment() : 0;

    // Without sections nothing lies in the image beyond its base.
    const IMAGE_SECTION_HEADER* first = parsed ? image->sectionHeader(0) : nullptr;
    const IMAGE_SECTION_HEADER* last = parsed ? image->sectionHeader(sectionCount - 1) : nullptr;
    firstSectionRva = first ? first->VirtualAddress : 0;
    imageEndRva = last ? quint32(last->VirtualAddress + last->SizeOfRawData) : 0;
    vaLimit = imageBase + imageEndRva;

    ui->line_sectionAlign->setText(hex(sectionAlignment));
    ui->line_fileAlign->setText(hex(fileAlignment));
    ui->line_imagebase->setText(hex(imageBase));
}

void DialogCount::setImage(PeImage* newImage)
{
    if (newImage != image) {
        image = newImage;
        startOver();
        return;
    }
    loadReference();
    if (image && ui->line_data->isEnabled()) {
        showSection(currentOffset);
        showData(currentOffset);
    }
}

void DialogCount::startOver()
{
    inputMode = VaInput;
    currentOffset = 0;
    // setText, unlike clear, leaves no step to undo, as a new line has none;
    // a style sheet is only taken off where one was put, since taking one
    // off costs a polish of the line.
    for (QLineEdit* line : {ui->line_va, ui->line_rva, ui->line_raw, ui->line_sectionIndex, ui->line_data}) {
        if (!line->styleSheet().isEmpty())
            line->setStyleSheet(QString());
    }
    for (QLineEdit* line : {ui->line_va, ui->line_rva, ui->line_raw, ui->line_sectionIndex})
        line->setText(QString());
    // As the constructor leaves it: an empty line given the mask, the cursor
    // (and the style that follows it) where that puts them.
    ui->line_data->setInputMask(QString());
    ui->line_data->setText(QString());
    ui->line_data->setInputMask(emptyDataMask);
    ui->line_data->setEnabled(false);
    ui->tabWidget->setCurrentIndex(0);
    // Shown again, it takes the focus and the place a new dialog takes.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    setAttribute(Qt::WA_Moved, false);
    loadReference();
    loadStamp();
}

void DialogCount::reloadIfStale()
{
    if (!referenceWatch.isLive())
        loadReference();
}

void DialogCount::markInput(int mode)
{
    QLineEdit* const lines[] = {ui->line_va, ui->line_rva, ui->line_raw};
    for (int i = 0; i < 3; ++i) {
        if (i == mode) {
            lines[i]->setStyleSheet(editedStyle);
        } else {
            lines[i]->setStyleSheet(idleStyle);
            lines[i]->clear();
        }
    }
    inputMode = mode;
}

void DialogCount::on_line_va_textEdited(const QString&)
{
    markInput(VaInput);
}

void DialogCount::on_line_rva_textEdited(const QString&)
{
    markInput(RvaInput);
}

void DialogCount::on_line_raw_textEdited(const QString&)
{
    markInput(OffsetInput);
}

void DialogCount::on_btn_count_clicked()
{
    if (!image)
        return;
    reloadIfStale();

    quint64 va = 0;
    quint64 rva = 0;
    quint64 offset = 0;
    switch (inputMode) {
    case VaInput:
        va = hexValue(ui->line_va);
        if (va >= imageBase && va < vaLimit) {
            rva = va - imageBase;
            offset = image->rvaToFoa(quint32(rva));
        }
        break;
    case RvaInput:
        rva = hexValue(ui->line_rva);
        if (rva >= firstSectionRva && rva <= std::numeric_limits<quint32>::max() && rva < imageEndRva) {
            va = imageBase + rva;
            offset = image->rvaToFoa(quint32(rva));
        }
        break;
    case OffsetInput:
        offset = hexValue(ui->line_raw);
        if (offset < fileSize) {
            rva = image->foaToRva(quint32(offset));
            va = imageBase + rva;
        }
        break;
    }

    currentOffset = offset;
    ui->line_va->setText(hex(va));
    ui->line_rva->setText(hex(rva));
    ui->line_raw->setText(hex(offset));
    showSection(offset);
    // An address with no raw data behind it shows offset 0, as the address
    // rules say, but the bytes there are the DOS header's, not its own: it
    // is treated like an offset past the end, so nothing can be stored.
    const bool noRawData = inputMode != OffsetInput && offset == 0;
    showData(noRawData ? fileSize : offset);
}

void DialogCount::showSection(quint64 offset)
{
    // An offset beyond 32 bits lies in no section; cutting it would name one.
    const quint32 number =
        offset <= std::numeric_limits<quint32>::max() ? image->sectionNumberOfFoa(quint32(offset)) : 0;
    const IMAGE_SECTION_HEADER* header = number ? image->sectionHeader(int(number) - 1) : nullptr;
    if (!header) {
        ui->line_sectionIndex->setText(QStringLiteral("[] [%1/%2]").arg(0).arg(sectionCount));
        return;
    }
    const auto* name = reinterpret_cast<const char*>(header->Name);
    ui->line_sectionIndex->setText(QStringLiteral("[%1] [%2/%3]")
                                       .arg(QString::fromUtf8(name, int(qstrnlen(name, IMAGE_SIZEOF_SHORT_NAME))))
                                       .arg(number)
                                       .arg(sectionCount));
}

void DialogCount::showData(quint64 offset)
{
    const quint64 count = offset < fileSize ? qMin<quint64>(8, fileSize - offset) : 0;
    const quint8* bytes = count ? image->bytesAt(offset, count) : nullptr;
    if (!bytes) {
        ui->line_data->setInputMask(QStringLiteral("xxxxxx [                 ]"));
        ui->line_data->setText(QStringLiteral("[end]"));
        ui->line_data->setEnabled(false);
        return;
    }

    QString mask;
    if (count == 8) {
        mask = QStringLiteral("HH HH HH HH HH HH HH HH;0");
    } else {
        qCDebug(qvDebug, ":  - 7 ");
        mask = QStringLiteral("HH ").repeated(int(count)) + QStringLiteral("[   ]").repeated(int(8 - count)) +
               QStringLiteral(";0");
    }
    ui->line_data->setInputMask(mask);
    ui->line_data->setText(
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), int(count)).toHex().toUpper()));
    ui->line_data->setEnabled(true);
    ui->line_data->setStyleSheet(dataShownStyle);
}

void DialogCount::on_line_data_cursorPositionChanged(int, int)
{
    ui->line_data->setStyleSheet(editedStyle);
}

void DialogCount::on_btn_saveData_clicked()
{
    if (!image)
        return;
    reloadIfStale();
    if (currentOffset >= fileSize) {
        qCDebug(qvDebug, "超出范围");
        return;
    }
    // A disabled data line shows no bytes of this offset (nothing computed
    // yet, or "[end]"): there is nothing the user could have meant to store.
    if (!ui->line_data->isEnabled())
        return;
    writeData(currentOffset);
    showData(currentOffset);
}

void DialogCount::writeData(quint64 offset)
{
    QString digits = ui->line_data->displayText();
    digits.remove(QLatin1Char(' '));
    bool parsed = false;
    const quint64 value = digits.toULongLong(&parsed, 16);
    qCDebug(qvDebug, "data: %llx", static_cast<unsigned long long>(value));

    // The bytes go to the file in the order they are shown: the first group
    // at the offset. Never more than were shown, nor past the end of the file.
    const int shown = parsed ? int(qMin(digits.size() / 2, 8)) : 0;
    const int count = int(qMin<quint64>(quint64(shown), offset < fileSize ? fileSize - offset : 0));
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = char(quint8(value >> (8 * (shown - 1 - i))));
    if (offset + 8 > fileSize) {
        for (int i = 0; i < count; ++i)
            qCDebug(qvDebug, "%x : %x", unsigned(image->fileBuffer()[offset + quint64(i)]), unsigned(quint8(bytes[i])));
    }
    image->writeBytes(offset, bytes, tr("数据"));
}

void DialogCount::on_btn_push_clicked()
{
    loadReference();
    on_btn_count_clicked();
}
