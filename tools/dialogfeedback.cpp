/*
 * Builds the plain-text problem report that the feedback dialog shows and copies: program and Qt
 * versions, system and CPU, then either a no-file line or a summary of the open file. setFile
 * copies the values it needs out of the image into the FileSummary member, so the report never
 * reads the image again. report() rebuilds the whole text from that member and the path checkbox
 * each time it is called. The constructor, setFile and the checkbox all call showReport, so the
 * box follows every change.
 */
#include "dialogfeedback.h"
#include "ui_dialogfeedback.h"

#include "buildinfo.h"
#include "peimage.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QSysInfo>

namespace {

QString hex(quint32 value)
{
    // Field width 0 and base 16 give lowercase hex with no padding: 332 becomes "0x14c".
    return QStringLiteral("0x%1").arg(value, 0, 16);
}

// Names for the values a reader would otherwise look up; others show as
// numbers only.
QString machineName(quint16 machine)
{
    // An empty result tells withName to show the number alone: 0x014C gives "0x14c (x86)", and an
    // unlisted 0x0000 gives "0x0".
    switch (machine) {
    case 0x014C:
        return QStringLiteral("x86");
    case 0x8664:
        return QStringLiteral("x86-64");
    case 0x01C0:
        return QStringLiteral("ARM");
    case 0x01C4:
        return QStringLiteral("ARM Thumb-2");
    case 0xAA64:
        return QStringLiteral("ARM64");
    case 0x0200:
        return QStringLiteral("IA-64");
    default:
        return QString();
    }
}

QString subsystemName(quint16 subsystem)
{
    switch (subsystem) {
    case 1:
        // The names go through translate under the dialog's context, so they follow the installed
        // translator just like the tr() texts in report().
        return QCoreApplication::translate("DialogFeedback", "原生");
    case 2:
        return QCoreApplication::translate("DialogFeedback", "Windows 图形界面");
    case 3:
        return QCoreApplication::translate("DialogFeedback", "Windows 控制台");
    case 9:
        return QCoreApplication::translate("DialogFeedback", "Windows CE 图形界面");
    case 10:
        return QCoreApplication::translate("DialogFeedback", "EFI 应用程序");
    case 11:
        return QCoreApplication::translate("DialogFeedback", "EFI 启动服务驱动");
    case 12:
        return QCoreApplication::translate("DialogFeedback", "EFI 运行时驱动");
    default:
        return QString();
    }
}

QString withName(quint32 value, const QString& name)
{
    // Subsystem 3 gives "0x3" followed by its name in brackets, while an unlisted 5 gives just
    // "0x5".
    return name.isEmpty() ? hex(value) : QStringLiteral("%1 (%2)").arg(hex(value), name);
}

} // namespace

DialogFeedback::DialogFeedback(QWidget* parent) : QDialog(parent), ui(new Ui::DialogFeedback)
{
    ui->setupUi(this);
    // file starts with open false, so until setFile is called the report ends with the no-file
    // line.
    showReport();
}

DialogFeedback::~DialogFeedback()
{
    delete ui;
}

void DialogFeedback::setFile(const PeImage* image, bool modified)
{
    // The reset comes first, so a null image, or one without a buffer or file header, leaves open
    // false and no values from an earlier file.
    file = FileSummary();
    // All three are checked because the header fields below are read through these pointers.
    if (image && image->fileBuffer() && image->fileHeader()) {
        file.open = true;
        file.path = image->filePath();
        file.machine = image->fileHeader()->Machine;
        file.pe32Plus = !image->is32Bit();
        file.size = image->fileSize();
        file.sections = image->fileHeader()->NumberOfSections;
        file.characteristics = image->fileHeader()->Characteristics;
        // The parse checked that the whole optional header lies in the buffer.
        file.subsystem = image->is32Bit() ? image->ntHeaders32()->OptionalHeader.Subsystem
                                        : image->ntHeaders64()->OptionalHeader.Subsystem;
        // The modified flag is taken from the caller, not from the image.
        file.modified = modified;
    }
    showReport();
}

QString DialogFeedback::report() const
{
    QStringList lines;
    lines << tr("程序版本：Quorvane %1（构建日期 %2）").arg(BuildInfo::version(), BuildInfo::date());
    lines << tr("Qt 版本：运行 %1，编译 %2").arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR));
    lines << tr("系统：%1").arg(QSysInfo::prettyProductName());
    lines << tr("内核：%1 %2").arg(QSysInfo::kernelType(), QSysInfo::kernelVersion());
    lines << tr("CPU 架构：%1（程序构建于 %2）")
                 .arg(QSysInfo::currentCpuArchitecture(), QSysInfo::buildCpuArchitecture());
    if (!file.open) {
        lines << tr("文件：未打开文件");
        // Every report, short or full, ends with a newline.
        return lines.join('\n') + '\n';
    }
    lines << tr("文件：");
    // The box is read each time report() runs, so both the shown text and the copied text follow
    // it.
    if (ui->checkBox_includePath->isChecked())
        lines << tr("  路径：%1").arg(file.path);
    lines << tr("  运行平台：%1").arg(withName(file.machine, machineName(file.machine)));
    lines << tr("  格式：%1").arg(file.pe32Plus ? QStringLiteral("PE32+") : QStringLiteral("PE32"));
    // size is a qint64 and prints in decimal, unlike the hex fields around it.
    lines << tr("  文件大小：%1字节").arg(file.size);
    lines << tr("  区段数目：%1").arg(file.sections);
    lines << tr("  子系统：%1").arg(withName(file.subsystem, subsystemName(file.subsystem)));
    // Characteristics are shown as a bare hex number, with no names for their bits.
    lines << tr("  文件属性：%1").arg(hex(file.characteristics));
    lines << tr("  已修改：%1").arg(file.modified ? tr("是") : tr("否"));
    return lines.join('\n') + '\n';
}

void DialogFeedback::showReport()
{
    ui->plainTextEdit_report->setPlainText(report());
}

void DialogFeedback::on_checkBox_includePath_toggled(bool)
{
    // The toggled value is ignored because report() reads the checkbox itself.
    showReport();
}

void DialogFeedback::on_btn_copy_clicked()
{
    // The clipboard gets a freshly built report, the same text the box shows, since both come from
    // report().
    QGuiApplication::clipboard()->setText(report());
}
