/*
 * Settings dialog that fills its fields from AppSettings and writes them back only on accept. load
 * reads every field from a fresh AppSettings and runs both at construction and on each
 * non-spontaneous show, so fields that were edited and then cancelled are replaced next time.
 * accept writes each field back, then closes through QDialog::accept.
 */
#include "dialogsettings.h"
#include "ui_dialogsettings.h"

#include "appsettings.h"
#include "languages.h"

#include <QPushButton>
#include <QShowEvent>

DialogSettings::DialogSettings(QWidget* parent) : QDialog(parent), ui(new Ui::DialogSettings)
{
    ui->setupUi(this);
    // Qt's own button texts stay English without its translations loaded.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    // The ranges are set before load, so stored values outside them are clamped by setValue.
    ui->spinBox_fontSize->setRange(AppSettings::minFontSize, AppSettings::maxFontSize);
    ui->spinBox_recentFiles->setRange(0, AppSettings::maxRecentFileCount);
    // Each language by its own name, whichever is in use.
    for (const QString& locale : interfaceLanguages())
        ui->comboBox_language->addItem(languageName(locale), locale);
    load();
}

DialogSettings::~DialogSettings()
{
    delete ui;
}

void DialogSettings::showEvent(QShowEvent* event)
{
    // Whatever was left in the fields by a 取消 is not what is stored.
    if (!event->spontaneous())
        load();
    QDialog::showEvent(event);
}

void DialogSettings::load()
{
    const AppSettings settings;
    const QFont font = settings.pageFont();
    ui->fontComboBox->setCurrentFont(font);
    ui->spinBox_fontSize->setValue(font.pointSize());
    ui->spinBox_recentFiles->setValue(settings.recentFileCount());
    // findData returns -1 for a stored language not in the list, and the first entry, zh_CN, is
    // chosen then.
    const int language = ui->comboBox_language->findData(settings.language());
    ui->comboBox_language->setCurrentIndex(language < 0 ? 0 : language);
    ui->checkBox_checksumOnSave->setChecked(settings.updateChecksumOnSave());
}

void DialogSettings::accept()
{
    AppSettings settings;
    // Only the family is taken from the font box; the point size comes from the spin box.
    settings.setPageFont(ui->fontComboBox->currentFont().family(), ui->spinBox_fontSize->value());
    settings.setRecentFileCount(ui->spinBox_recentFiles->value());
    settings.setLanguage(ui->comboBox_language->currentData().toString());
    settings.setUpdateChecksumOnSave(ui->checkBox_checksumOnSave->isChecked());
    QDialog::accept();
}
