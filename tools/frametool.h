#pragma once

#include <QFrame>
#include <QPair>
#include <QString>
#include <QVector>
#include <QtGlobal>

class EditResult;
class PeImage;
class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;

namespace Ui {
class FrameTool;
}

// The tools panel of the image it is given, placed on the window's tool page:
// one page per structural edit, each logging its outcome in the box under the
// pages.
//
// Only the image pointer is kept: the section table is read through the image
// whenever it is needed, because every edit may replace the buffer.
class FrameTool : public QFrame {
    Q_OBJECT
public:
    FrameTool(QWidget* parent, PeImage* image);
    ~FrameTool() override;

    // Takes `image`. The same one after an edit made elsewhere: the section
    // lists already filled are filled again, keeping the chosen section where
    // it still exists, and their byte previews show the bytes as they are now.
    // Another one, or none: the panel starts over as one made for it, with the
    // form's values, empty lists and log, on the first page; without an image
    // its operations do nothing. Another image is told apart by its address,
    // which the next one may take once this one is freed: pass nullptr
    // before freeing the image shown.
    void setImage(PeImage* image);
    PeImage* shownImage() const { return image; }

private slots:
    void on_btn_startNewSec_clicked();
    void on_btn_newSection_clicked();
    void on_btn_movExporttab_clicked();
    void on_btn_movReloc_clicked();
    void on_btn_xiufuReloc_clicked();
    void on_btn_startMerge_clicked();
    void on_btn_movReloc_pag_clicked();
    void on_comboBox_reloc_sec_activated(int index);
    void on_btn_movExport_clicked();
    void on_comboBox_exportDir_activated(int index);
    void on_btn_repairReloc_clicked();
    void on_btn_movImport_clicked();
    void on_line_import_editingFinished();
    void on_btn_movImpDir_clicked();
    void on_comboBox_importDir_activated(int index);
    // The checksum page: what the file holds and what it should hold, and
    // the button that writes the computed value (one undoable field write).
    void showChecksumPage();
    void updateChecksum();

private:
    void showPage(int page, const QString& title);
    // Back to what a panel made for the image shows.
    void startOver();
    // A sixth button and page, under and beside the form's five.
    void addChecksumPage();
    void showChecksums();
    void fillSections(QComboBox* box);
    // Fills `box` again and shows the preview of its choice, when it was filled.
    void followSections(QComboBox* box, QTextEdit* preview, quint32 offset);
    void showSectionBytes(int index, QTextEdit* box, quint32 offset);
    void log(const QString& line);
    // The failure lines of a refused edit, then why it was refused.
    void logRefusal(const QStringList& lines, const EditResult& result);

    Ui::FrameTool* ui = nullptr;
    PeImage* image = nullptr;
    // The form's own texts, which a new image brings back.
    QVector<QPair<QLineEdit*, QString>> formTexts;
    QString formTitle;
    QLabel* storedChecksum = nullptr;
    QLabel* computedChecksum = nullptr;
};
