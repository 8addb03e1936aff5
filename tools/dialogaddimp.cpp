#include "dialogaddimp.h"
#include "debuglog.h"
#include "ui_dialogaddimp.h"

#include "exportwalk.h"
#include "peimage.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMimeData>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QVector>

namespace {

const QLatin1Char kOrdinalMark('#');

QString ordinalText(quint32 ordinal)
{
    return kOrdinalMark + QString::number(ordinal, 16);
}

// A name that begins with the ordinal mark is written with it doubled.
QString nameText(const QString& name)
{
    return name.startsWith(kOrdinalMark) ? kOrdinalMark + name : name;
}

} // namespace

// One text of the function list read as an import.
struct DialogAddImp::ListedFunction {
    ImportEntry entry;
    QString text;    // as the list shows it: an ordinal as "#1f", a name as typed
    QString refusal; // why it cannot be imported; empty when it can
};

DialogAddImp::DialogAddImp(QWidget* parent, PeImage* image) : QDialog(parent), ui(new Ui::DialogAddImp), image(image)
{
    ui->setupUi(this);
    setFixedSize(363, 178);
    setAcceptDrops(true);
    // The choice between name and ordinal is the user's, so it is shown where it is typed.
    ui->comboBox_api->lineEdit()->setPlaceholderText(tr("名称/#序号"));
    ui->comboBox_api->setToolTip(tr("按名称导入：填写函数名（以 # 开头的名称写作 ##名称）\n"
                                    "按序号导入：# 后接16进制序号，如 #1f，范围 1 到 ffff"));
}

DialogAddImp::~DialogAddImp()
{
    delete ui;
}

DialogAddImp::ListedFunction DialogAddImp::readFunction(const QString& text)
{
    ListedFunction function;
    function.text = text;
    if (!text.startsWith(kOrdinalMark) || text.startsWith(QLatin1String("##"))) {
        const QString name = text.startsWith(kOrdinalMark) ? text.mid(1) : text;
        function.entry = ImportEntry::byName(name.toLocal8Bit());
        return function;
    }
    // The number as qvpe's --ordinal reads it. Ordinals are 16 bits from 1:
    // the loader reads no more of an ordinal thunk in either format.
    const QString number = text.mid(1).trimmed();
    bool isNumber = false;
    const quint64 value = number.toULongLong(&isNumber, 16);
    static const QRegularExpression hexDigits(QStringLiteral("^(0[xX])?[0-9a-fA-F]+$"));
    if (!isNumber && !hexDigits.match(number).hasMatch()) {
        function.refusal = tr("序号不是16进制数：%1").arg(text);
    } else if (!isNumber || value == 0 || value > 0xFFFF) {
        function.refusal = tr("序号超出范围（1 到 ffff）：%1").arg(text);
    } else {
        function.entry = ImportEntry::byOrdinal(quint32(value));
        function.text = ordinalText(quint32(value));
    }
    return function;
}

void DialogAddImp::on_tool_addFun_clicked()
{
    const QString text = ui->comboBox_api->currentText();
    if (text.isEmpty())
        return;
    // A mistyped ordinal stays in the line to be mended; it never becomes a name.
    const ListedFunction function = readFunction(text);
    if (!function.refusal.isEmpty()) {
        ui->label_reason->setText(function.refusal);
        return;
    }
    ui->label_reason->clear();
    ui->listWidget_funcData->addItem(function.text);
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
    QStringList texts;
    QVector<ImportEntry> entries;
    for (int i = 0; i < ui->listWidget_funcData->count(); ++i) {
        const ListedFunction function = readFunction(ui->listWidget_funcData->item(i)->text());
        // Only "+" fills the list, and it refuses these already.
        if (!function.refusal.isEmpty()) {
            ui->label_reason->setText(function.refusal);
            return;
        }
        texts << function.text;
        entries << function.entry;
    }
    // Asked to, each function must be one the dropped DLL exports: a name
    // among its names, an ordinal among its ordinals.
    if (ui->checkBox_funcIsTrue->isChecked() && dllImage) {
        const ExportedSet exported = exportedSet(*dllImage);
        for (int i = 0; i < entries.size(); ++i) {
            const ImportEntry& entry = entries[i];
            const bool found =
                entry.isOrdinal ? exported.ordinals.contains(entry.ordinal) : exported.names.contains(entry.name);
            if (!found) {
                ui->label_reason->setText(tr("导入函数不存在：%1").arg(texts[i]));
                return;
            }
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
    if (!dllImage->fileBuffer()) {
        // Only a regular file is read: a FIFO or a device never blocks here.
        if (!dllImage->readError().isEmpty())
            ui->label_reason->setText(tr("无法读取文件：%1").arg(dllImage->readError()));
        dllImage.reset();
        return;
    }
    ui->label_reason->clear();
    if (!dllImage->exportDirectory()) {
        qCDebug(qvDebug) << "导出表空";
        return;
    }
    // Each export in the form "+" reads back: a function without a name as
    // its ordinal, so that no number is ever taken for a name or the reverse.
    QStringList texts;
    for (const ExportedFunction& function : walkExports(*dllImage).functions)
        texts << (function.hasName ? nameText(function.name) : ordinalText(function.ordinal));
    ui->comboBox_api->addItems(texts);
}
