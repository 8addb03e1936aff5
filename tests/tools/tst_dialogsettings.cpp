// The settings dialog and the stored values behind it: defaults, 确定 and
// 取消, and values a hand-edited configuration file may hold.

#include "appsettings.h"
#include "dialogsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Pointers to the four dialog widgets the tests read and drive; they are found by object name, so
// renaming a widget in the form breaks these lookups.
struct Fields {
    QFontComboBox* font;
    QSpinBox* fontSize;
    QSpinBox* recentFiles;
    QComboBox* language;
};

Fields fieldsOf(const DialogSettings& dialog)
{
    Fields fields{dialog.findChild<QFontComboBox*>("fontComboBox"), dialog.findChild<QSpinBox*>("spinBox_fontSize"),
                  dialog.findChild<QSpinBox*>("spinBox_recentFiles"),
                  dialog.findChild<QComboBox*>("comboBox_language")};
    // qFatal ends the whole test run, so a dialog missing a widget stops at once instead of
    // crashing later on a null pointer.
    if (!fields.font || !fields.fontSize || !fields.recentFiles || !fields.language)
        qFatal("settings dialog without its fields");
    return fields;
}

void click(const DialogSettings& dialog, QDialogButtonBox::StandardButton which)
{
    // Clicks the real button so the dialog's own accept or reject handling runs as it would for a
    // user; the dialog must hold a button box named "buttonBox".
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>("buttonBox")->button(which), Qt::LeftButton);
}

// A monospace family the combo offers other than `family`.
QString otherFamily(const QFontComboBox* combo, const QString& family)
{
    // Returns the first entry whose text differs from family, ignoring case; an empty string when
    // the combo offers no other entry.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(family, Qt::CaseInsensitive) != 0)
            return combo->itemText(i);
    }
    return QString();
}

} // namespace

class TestDialogSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void defaults();
    void okStoresWhatANewDialogShows();
    void cancelStoresNothing();
    void storedNonsenseFallsBack();

private:
    // Lives for the whole run; user-scope QSettings are pointed into it, so the tests never read
    // or write the real configuration.
    QTemporaryDir configDir;
};

void TestDialogSettings::initTestCase()
{
    QVERIFY(configDir.isValid());
    // QSettings objects made after this call keep user-scope native settings under the temporary
    // directory.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir.path());
}

void TestDialogSettings::init()
{
    // Runs before each test and empties the store, so every test starts from defaults whatever
    // order the tests run in.
    QSettings(QStringLiteral("Quorvane"), QStringLiteral("Quorvane")).clear();
}

void TestDialogSettings::defaults()
{
    const QFont font = AppSettings::defaultPageFont();
    // The default font must really be fixed-pitch as resolved on this machine, not merely asked
    // for as such.
    QVERIFY2(QFontInfo(font).fixedPitch(), qPrintable(font.family()));
    // A family counts as installed when the font database lists it or when it is the system's
    // fixed font.
    const bool installed = QFontDatabase().families().contains(font.family(), Qt::CaseInsensitive) ||
                           font.family() == QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    QVERIFY2(installed, qPrintable(font.family()));
    QCOMPARE(font.pointSize(), 12);

    // With the store emptied, each getter returns its default: the 12-point default font, 8 recent
    // files, zh_CN, and no checksum update on save.
    const AppSettings settings;
    QCOMPARE(settings.pageFont(), font);
    QCOMPARE(settings.recentFileCount(), 8);
    QCOMPARE(settings.language(), QStringLiteral("zh_CN"));
    QVERIFY(!settings.updateChecksumOnSave());

    DialogSettings dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("设置"));
    const Fields fields = fieldsOf(dialog);
    QCOMPARE(fields.fontSize->value(), 12);
    // Recent files range over 0 to 30; storedNonsenseFallsBack expects stored values outside this
    // range to be clamped to these ends.
    QCOMPARE(fields.recentFiles->minimum(), 0);
    QCOMPARE(fields.recentFiles->maximum(), 30);
    QCOMPARE(fields.recentFiles->value(), 8);
    // Each language by its own name, Chinese first and chosen.
    QCOMPARE(fields.language->count(), 2);
    QCOMPARE(fields.language->itemText(0), QStringLiteral("简体中文"));
    QCOMPARE(fields.language->itemData(0).toString(), QStringLiteral("zh_CN"));
    QCOMPARE(fields.language->itemText(1), QStringLiteral("English"));
    QCOMPARE(fields.language->itemData(1).toString(), QStringLiteral("en"));
    QCOMPARE(fields.language->currentIndex(), 0);
    auto* checksum = dialog.findChild<QCheckBox*>("checkBox_checksumOnSave");
    QCOMPARE(checksum->text(), QStringLiteral("保存时更新校验和"));
    QVERIFY(!checksum->isChecked());
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}

void TestDialogSettings::okStoresWhatANewDialogShows()
{
    DialogSettings dialog;
    // Shown so the mouse click on 确定 reaches a visible button and isVisible can then confirm the
    // dialog closed.
    dialog.show();
    const Fields fields = fieldsOf(dialog);
    // A family other than the stored one is chosen so the stored value proves 确定 wrote the field
    // rather than leaving the default in place.
    const QString family = otherFamily(fields.font, AppSettings().pageFont().family());
    QVERIFY2(!family.isEmpty(), "only one monospace font installed");
    fields.font->setCurrentFont(QFont(family));
    fields.fontSize->setValue(15);
    fields.recentFiles->setValue(20);
    fields.language->setCurrentIndex(1);
    dialog.findChild<QCheckBox*>("checkBox_checksumOnSave")->setChecked(true);
    click(dialog, QDialogButtonBox::Ok);
    QVERIFY(!dialog.isVisible());

    const AppSettings stored;
    QCOMPARE(stored.pageFont().family(), family);
    QCOMPARE(stored.pageFont().pointSize(), 15);
    QCOMPARE(stored.recentFileCount(), 20);
    QCOMPARE(stored.language(), QStringLiteral("en"));
    QVERIFY(stored.updateChecksumOnSave());

    // A fresh dialog must load each of the five stored values back into its widgets.
    DialogSettings again;
    const Fields shown = fieldsOf(again);
    QCOMPARE(shown.font->currentFont().family(), family);
    QCOMPARE(shown.fontSize->value(), 15);
    QCOMPARE(shown.recentFiles->value(), 20);
    QCOMPARE(shown.language->currentData().toString(), QStringLiteral("en"));
    QVERIFY(again.findChild<QCheckBox*>("checkBox_checksumOnSave")->isChecked());
}

void TestDialogSettings::cancelStoresNothing()
{
    // A non-default count is stored first, so a 取消 that wrote the widget's 0 would be caught.
    AppSettings().setRecentFileCount(3);
    const QFont before = AppSettings().pageFont();
    DialogSettings dialog;
    dialog.show();
    Fields fields = fieldsOf(dialog);
    fields.font->setCurrentFont(QFont(otherFamily(fields.font, before.family())));
    fields.fontSize->setValue(20);
    fields.recentFiles->setValue(0);
    click(dialog, QDialogButtonBox::Cancel);
    QVERIFY(!dialog.isVisible());

    const AppSettings stored;
    QCOMPARE(stored.pageFont(), before);
    QCOMPARE(stored.recentFileCount(), 3);

    // Shown again, the same dialog starts from what is stored.
    dialog.show();
    // fields still points at the same dialog's widgets, so these read what the dialog reloaded on
    // show.
    QCOMPARE(fields.font->currentFont().family(), before.family());
    QCOMPARE(fields.fontSize->value(), before.pointSize());
    QCOMPARE(fields.recentFiles->value(), 3);
}

void TestDialogSettings::storedNonsenseFallsBack()
{
    QSettings raw(QStringLiteral("Quorvane"), QStringLiteral("Quorvane"));
    // Written directly through QSettings, as a hand edit would be, bypassing AppSettings and its
    // checks.
    raw.setValue("pages/fontFamily", "No Such Font Family");
    raw.setValue("pages/fontSize", "large");
    raw.setValue("files/recentCount", 99);
    // sync flushes to storage, so the separate QSettings inside the AppSettings below reads these
    // values.
    raw.sync();
    const AppSettings settings;
    // An unknown family together with a non-numeric size gives the default font; a count of 99 is
    // clamped to the maximum 30 rather than reset to 8.
    QCOMPARE(settings.pageFont(), AppSettings::defaultPageFont());
    QCOMPARE(settings.recentFileCount(), 30);

    raw.setValue("pages/fontSize", 1000);
    raw.setValue("files/recentCount", -4);
    raw.sync();
    // The unknown family is still stored, and the point size read back is the default 12; -4 is
    // clamped up to the minimum 0.
    QCOMPARE(AppSettings().pageFont().pointSize(), 12);
    QCOMPARE(AppSettings().recentFileCount(), 0);
}

QTEST_MAIN(TestDialogSettings)
#include "tst_dialogsettings.moc"
