/*
 * Implements the tools panel: stacked form pages, one per structural edit on the PeImage, whose
 * buttons call the image's edit methods and log either success or the refusal lines and reason.
 * The constructor records each line edit's designer text and the group title so startOver can
 * restore them, then adds a checksum button and page, fits texts and shows the first page. Section
 * combo boxes are filled from the image only when their page is opened. setImage refills the lists
 * already filled for the same image, or starts over for another. Each edit handler returns at once
 * when there is no image.
 */
#include "frametool.h"
#include "ui_frametool.h"

#include "textfit.h"

#include "checksum.h"
#include "headerfields.h"
#include "peimage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>
#include <QTextEdit>
#include <QtEndian>

namespace {

// Indices into the stacked widget; ChecksumPage is the index at which addChecksumPage inserts its
// page.
enum Page { AddSectionPage = 0, ImportPage = 1, ExportPage = 2, RelocationPage = 3, RebasePage = 4, ChecksumPage = 5 };

// Bytes shown under a chosen section.
constexpr quint64 kPreviewLength = 40;

// Text that does not convert counts as 0.
quint32 hexValue(const QLineEdit* line)
{
    // The text is read as base 16: "1A" gives 26.
    return line->text().toUInt(nullptr, 16);
}

} // namespace

FrameTool::FrameTool(QWidget* parent, PeImage* image) : QFrame(parent), ui(new Ui::FrameTool), image(image)
{
    ui->setupUi(this);
    // The texts are taken before anything changes them, so these are the designer values that
    // startOver puts back.
    for (QLineEdit* line : findChildren<QLineEdit*>())
        formTexts.append({line, line->text()});
    formTitle = ui->groupBox_2->title();
    // A single validator, owned by the panel, is shared by the four hex fields below.
    auto* hexText = new QRegExpValidator(QRegExp(QStringLiteral("[a-fA-F0-9s]+"), Qt::CaseSensitive), this);
    for (QLineEdit* line : {ui->line_offset_reloc, ui->line_export, ui->line_newSec, ui->line_import})
        line->setValidator(hexText);
    addChecksumPage();
    // This runs after the checksum button exists, so that button is fitted with the rest; fitting
    // may move widgets and widen the frame.
    fitTextsInPlace(this);
    ui->stackedWidget->setCurrentIndex(AddSectionPage);
}

void FrameTool::addChecksumPage()
{
    // The button goes under the last of the menu's, with their size and step.
    QPushButton* last = ui->btn_resource;
    auto* button = new QPushButton(tr("更新校验和"), ui->groupBox);
    button->setObjectName(QStringLiteral("btn_checksum"));
    button->setGeometry(last->geometry().translated(0, 35));
    connect(button, &QPushButton::clicked, this, &FrameTool::showChecksumPage);

    // Placed like the rebase page's label, field and button.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page_checksum"));
    // The labels are kept as members so showChecksums and startOver can change them later.
    storedChecksum = new QLabel(page);
    storedChecksum->setObjectName(QStringLiteral("label_checksumStored"));
    storedChecksum->setGeometry(10, 100, 380, 21);
    computedChecksum = new QLabel(page);
    computedChecksum->setObjectName(QStringLiteral("label_checksumComputed"));
    computedChecksum->setGeometry(10, 130, 380, 21);
    auto* update = new QPushButton(tr("更新"), page);
    update->setObjectName(QStringLiteral("btn_updateChecksum"));
    update->setGeometry(330, 200, 75, 23);
    connect(update, &QPushButton::clicked, this, &FrameTool::updateChecksum);
    // Inserting at ChecksumPage keeps the page's index equal to the enum value used by showPage.
    ui->stackedWidget->insertWidget(ChecksumPage, page);
}

void FrameTool::showChecksumPage()
{
    showPage(ChecksumPage, tr("更新校验和"));
    // The values are read when the page opens, and again each time setImage runs.
    showChecksums();
}

void FrameTool::showChecksums()
{
    // This guards against a call made before addChecksumPage has created the labels.
    if (!storedChecksum)
        return;
    if (!image || !image->fileBuffer()) {
        storedChecksum->clear();
        computedChecksum->clear();
        return;
    }
    const ChecksumComparison sums = checksumMatches(*image);
    // Width 8 with '0' fill pads to eight hex digits: 0x1A2B shows as "00001a2b".
    storedChecksum->setText(tr("文件中的校验和: %1").arg(sums.stored, 8, 16, QLatin1Char('0')));
    computedChecksum->setText(tr("计算出的校验和: %1 (%2)")
                                  .arg(sums.computed, 8, 16, QLatin1Char('0'))
                                  .arg(sums.matches() ? tr("一致") : tr("不一致")));
}

void FrameTool::updateChecksum()
{
    if (!image || !image->fileBuffer())
        return;
    const ChecksumComparison sums = checksumMatches(*image);
    // A checksum that already matches leaves the file untouched and only logs the value.
    if (sums.matches()) {
        log(tr("校验和已是正确的值 %1").arg(sums.computed, 8, 16, QLatin1Char('0')));
        return;
    }
    // The field is four little-endian bytes: 0x00012345 is written as 45 23 01 00.
    QByteArray bytes(4, '\0');
    qToLittleEndian(sums.computed, bytes.data());
    // checksumFieldOffset gives the field's place for this image, and "CheckSum" is the name
    // handed to writeBytes with the bytes.
    if (image->writeBytes(checksumFieldOffset(*image), bytes, QStringLiteral("CheckSum")))
        log(tr("更新校验和成功: %1").arg(sums.computed, 8, 16, QLatin1Char('0')));
    else
        log(tr("更新校验和失败"));
    // The labels are refreshed whatever the outcome, so they show what the file now holds.
    showChecksums();
}

FrameTool::~FrameTool()
{
    delete ui;
}

void FrameTool::setImage(PeImage* newImage)
{
    if (newImage != image) {
        image = newImage;
        // startOver empties the section lists, so nothing needs to be refilled for the new image.
        startOver();
        return;
    }
    // The import preview keeps the offset typed in its field, as on_line_import_editingFinished
    // does; the other two previews start at the section's first byte, as their activated handlers
    // do.
    followSections(ui->comboBox_importDir, ui->textEdit_disMemimp, hexValue(ui->line_import));
    followSections(ui->comboBox_exportDir, ui->textEdit_disMemExp, 0);
    followSections(ui->comboBox_reloc_sec, ui->textEdit_disMem, 0);
    showChecksums();
}

void FrameTool::startOver()
{
    // setText, unlike clear, leaves no step to undo, as a new line has none.
    for (const auto& line : qAsConst(formTexts))
        line.first->setText(line.second);
    for (QComboBox* box : {ui->comboBox_importDir, ui->comboBox_exportDir, ui->comboBox_reloc_sec})
        box->clear();
    for (QTextEdit* box : {ui->textEdit_disMemimp, ui->textEdit_disMemExp, ui->textEdit_disMem})
        box->clear();
    ui->textBrowser->clear();
    // The checksum labels are emptied rather than recomputed; they get values again when the
    // checksum page is opened.
    storedChecksum->clear();
    computedChecksum->clear();
    ui->stackedWidget->setCurrentIndex(AddSectionPage);
    ui->groupBox_2->setTitle(formTitle);
}

void FrameTool::followSections(QComboBox* box, QTextEdit* preview, quint32 offset)
{
    // An empty list is left as it is, whether its page was never opened or it was filled from a
    // table with no sections.
    if (box->count() == 0)
        return;
    const int chosen = box->currentIndex();
    fillSections(box);
    // With section 3 chosen and only 2 sections left, the choice drops to index 1, the last. With
    // none left, -1 leaves nothing chosen.
    box->setCurrentIndex(chosen < box->count() ? chosen : box->count() - 1);
    // The preview is redrawn only if it showed something, so an empty one stays empty.
    if (!preview->toPlainText().isEmpty())
        showSectionBytes(box->currentIndex(), preview, offset);
}

void FrameTool::on_btn_startNewSec_clicked()
{
    if (!image)
        return;
    const QByteArray name = encodeSectionName(ui->line_name->text());
    const EditResult result = image->addSection(name, hexValue(ui->line_newSec));
    if (result)
        log(tr("添加节成功"));
    else
        logRefusal({tr("节表空间不足"), tr("添加节失败")}, result);
}

void FrameTool::on_btn_newSection_clicked()
{
    showPage(AddSectionPage, tr("新增节"));
}

void FrameTool::on_btn_movExporttab_clicked()
{
    showPage(ExportPage, tr("移动导出表"));
    // Each opening refills the list from the current table, which drops any earlier choice.
    fillSections(ui->comboBox_exportDir);
}

void FrameTool::on_btn_movReloc_clicked()
{
    showPage(RelocationPage, tr("移动重定位表"));
    fillSections(ui->comboBox_reloc_sec);
}

void FrameTool::on_btn_xiufuReloc_clicked()
{
    showPage(RebasePage, tr("修复重定位表"));
}

void FrameTool::on_btn_startMerge_clicked()
{
    if (!image)
        return;
    const EditResult result = image->mergeSections();
    if (result)
        log(tr("合并节成功"));
    else
        logRefusal({tr("合并节失败!")}, result);
}

void FrameTool::on_btn_movReloc_pag_clicked()
{
    if (!image)
        return;
    const EditResult result =
        image->moveRelocationTable(ui->comboBox_reloc_sec->currentIndex(), hexValue(ui->line_offset_reloc));
    if (result)
        log(tr("移动重定位表成功!"));
    else
        logRefusal({tr("没有重定位表或者节空间不足!"), tr("移动重定位表失败!")}, result);
}

void FrameTool::on_comboBox_reloc_sec_activated(int index)
{
    showSectionBytes(index, ui->textEdit_disMem, 0);
}

void FrameTool::on_btn_movExport_clicked()
{
    if (!image)
        return;
    const EditResult result = image->moveExportTable(ui->comboBox_exportDir->currentIndex(), hexValue(ui->line_export));
    if (result)
        log(tr("移动导出表成功"));
    else
        logRefusal({tr("移动导出表失败！")}, result);
}

void FrameTool::on_comboBox_exportDir_activated(int index)
{
    showSectionBytes(index, ui->textEdit_disMemExp, 0);
}

void FrameTool::on_btn_repairReloc_clicked()
{
    if (!image)
        return;
    // The value is parsed as 64 bits so a PE32+ base fits. This field has no hex validator, and
    // text that does not convert gives 0.
    const quint64 newBase = ui->line_repairReloc->text().toULongLong(nullptr, 16);
    const EditResult result = image->rebase(newBase);
    if (result)
        log(tr("修复重定位表成功"));
    else
        logRefusal({tr("修复重定位表失败")}, result);
}

void FrameTool::on_btn_movImport_clicked()
{
    if (!image)
        return;
    const EditResult result = image->moveImportTable(ui->comboBox_importDir->currentIndex(), hexValue(ui->line_import));
    if (result)
        log(tr("移动导入表成功"));
    else
        logRefusal({tr("移动导入表失败")}, result);
}

void FrameTool::on_line_import_editingFinished()
{
    // Unlike activating the combo, finishing the offset field shows bytes starting at that offset
    // within the section.
    showSectionBytes(ui->comboBox_importDir->currentIndex(), ui->textEdit_disMemimp, hexValue(ui->line_import));
}

void FrameTool::on_btn_movImpDir_clicked()
{
    showPage(ImportPage, tr("移动导入表"));
    fillSections(ui->comboBox_importDir);
}

void FrameTool::on_comboBox_importDir_activated(int index)
{
    showSectionBytes(index, ui->textEdit_disMemimp, 0);
}

void FrameTool::showPage(int page, const QString& title)
{
    ui->stackedWidget->setCurrentIndex(page);
    ui->groupBox_2->setTitle(title);
}

void FrameTool::fillSections(QComboBox* box)
{
    box->clear();
    // Without an image or buffer the box is only emptied.
    const int count = image && image->fileBuffer() ? image->sectionCount() : 0;
    for (int i = 0; i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(image->sectionHeader(i)->Name);
        // A full name has no terminating NUL. qstrnlen stops at the first NUL or at
        // IMAGE_SIZEOF_SHORT_NAME, so ".text" stays ".text" and an eight-byte name is kept whole.
        box->addItem(QString::fromUtf8(name, int(qstrnlen(name, IMAGE_SIZEOF_SHORT_NAME))));
    }
}

void FrameTool::showSectionBytes(int index, QTextEdit* box, quint32 offset)
{
    // The table may have changed since the combo box was filled: the index is
    // checked against the section table as it stands now, and a section that
    // is gone shows nothing rather than the bytes shown before.
    const IMAGE_SECTION_HEADER* section =
        image && image->fileBuffer() && index >= 0 ? image->sectionHeader(index) : nullptr;
    // PointerToRawData 0: the section has no bytes in the file to show.
    if (!section || section->PointerToRawData == 0) {
        box->clear();
        return;
    }
    const quint64 position = quint64(section->PointerToRawData) + offset;
    const quint64 fileSize = quint64(image->fileSize());
    // The length is cut to what the file holds: position 0x3F0 in a 0x400-byte file gives 16
    // bytes, and a position at or past the end gives 0 and an empty preview.
    const quint64 length = position + kPreviewLength < fileSize ? kPreviewLength
                           : position < fileSize                ? fileSize - position
                                                                : 0;
    // The loop tests bytes, so a null pointer shows an empty preview.
    const quint8* bytes = length ? image->bytesAt(position, length) : nullptr;
    QString text;
    for (quint64 i = 0; bytes && i < length; ++i)
        text += QStringLiteral("%1 ").arg(bytes[i], 2, 16, QLatin1Char('0'));
    // The bytes appear as uppercase hex pairs, each followed by a space, such as "0A FF ".
    box->setPlainText(text.toUpper());
}

void FrameTool::log(const QString& line)
{
    ui->textBrowser->append(line);
}

void FrameTool::logRefusal(const QStringList& lines, const EditResult& result)
{
    for (const QString& line : lines)
        log(line);
    // The reason is logged last, after the caller's lines.
    log(tr("原因：%1").arg(result.reason()));
}
