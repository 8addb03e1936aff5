#include "dialogaddimp.h"
#include "ui_dialogaddimp.h"

#include "exportwalk.h"
#include "peimage.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

DialogAddImp::DialogAddImp(QWidget* parent, PeImage* image) : QDialog(parent), ui(new Ui::DialogAddImp), image(image)
{
    ui->setupUi(this);
    setFixedSize(363, 178);
    setAcceptDrops(true);
}

DialogAddImp::~DialogAddImp()
{
    delete ui;
}

void DialogAddImp::on_tool_addFun_clicked()
{
    const QString text = ui->comboBox_api->currentText();
    if (text.isEmpty())
        return;
    ui->listWidget_funcData->addItem(text);
    ui->comboBox_api->clearEditText();
}

void DialogAddImp::on_tool_dedlFun_clicked()
{
    delete ui->listWidget_funcData->takeItem(ui->listWidget_funcData->currentRow());
}

void DialogAddImp::on_btn_confirm_clicked()
{
    if (!image)
        return;
    QStringList functions;
    for (int i = 0; i < ui->listWidget_funcData->count(); ++i)
        functions << ui->listWidget_funcData->item(i)->text();
    const QStringList exportedNames = dllImage ? dllImage->exportedNames() : QStringList();
    const QVector<ImportEntry> entries = importEntries(functions, exportedNames, image->is32Bit);
    // Asked to, each function must be one the dropped DLL exports.
    if (ui->checkBox_funcIsTrue->isChecked() && dllImage) {
        const QString missing = firstNotExported(functions, entries);
        if (!missing.isNull()) {
            ui->label_reason->setText(tr("导入函数不存在：%1").arg(missing));
            return;
        }
    }
    // All or nothing: on refusal the image is as it was and the dialog stays.
    const EditResult result = image->addImport(ui->line_dll->text().toLocal8Bit(), entries);
    if (!result) {
        ui->label_reason->setText(result.reason());
        return;
    }
    ui->label_reason->clear();
    close();
}

QString DialogAddImp::firstNotExported(const QStringList& texts, const QVector<ImportEntry>& entries) const
{
    const ExportedSet exported = exportedSet(*dllImage);
    for (int i = 0; i < entries.size(); ++i) {
        const ImportEntry& entry = entries[i];
        const bool found =
            entry.isOrdinal ? exported.ordinals.contains(entry.ordinal) : exported.names.contains(entry.name);
        if (!found)
            return texts[i];
    }
    return QString();
}

QVector<ImportEntry> DialogAddImp::importEntries(const QStringList& texts, const QStringList& exportedNames, bool pe32)
{
    QVector<ImportEntry> entries;
    entries.reserve(texts.size());
    for (const QString& text : texts) {
        bool isNumber = false;
        const quint32 value = pe32 ? text.toUInt(&isNumber, 16) : text.toUShort(&isNumber, 16);
        if (isNumber && value != 0 && !exportedNames.contains(text))
            entries << ImportEntry::byOrdinal(value);
        else
            entries << ImportEntry::byName(text.toLocal8Bit());
    }
    return entries;
}

void DialogAddImp::on_btn_cancel_clicked()
{
    close();
}

void DialogAddImp::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void DialogAddImp::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    dllPath = urls.first().toLocalFile();
    ui->line_dll->setText(QFileInfo(dllPath).fileName());
    ui->comboBox_api->clear();
    listExports();
}

void DialogAddImp::listExports()
{
    dllImage.reset();
    // Never through openImage: that would close the image being edited.
    dllImage = std::make_unique<PeImage>(dllPath);
    if (!dllImage->fileBuffer) {
        // Only a regular file is read: a FIFO or a device never blocks here.
        if (!dllImage->readError.isEmpty())
            ui->label_reason->setText(tr("无法读取文件：%1").arg(dllImage->readError));
        dllImage.reset();
        return;
    }
    ui->label_reason->clear();
    ui->comboBox_api->addItems(dllImage->exportListing());
}
