#pragma once

#include "bufferwatch.h"

#include <QDialog>
#include <QtGlobal>

class PeImage;
class QDateTimeEdit;
class QLabel;
class QLineEdit;

namespace Ui {
class DialogCount;
}

// The address calculator of the image it is given: converts a VA, an RVA or
// a file offset into the two others, names the section holding the offset and
// shows (and overwrites) the eight bytes stored there.
//
// Only offsets and plain values are kept between calls, never pointers into
// the buffer; the values come with a watch on the buffer they were read from
// and are read again before use once that buffer is gone.
class DialogCount : public QDialog {
    Q_OBJECT
public:
    DialogCount(QWidget* parent, PeImage* image);
    ~DialogCount() override;

    // Reloads the values every conversion is checked against.
    void loadReference();
    // Takes `image`. The same one after an edit made elsewhere: reloads the
    // reference and shows the section and bytes of the offset shown, as they
    // are now. Another one, or none: starts over as a calculator made for it,
    // with nothing typed, on the first tab, the time tab showing its stamp.
    // Another image is told apart by its address, which the next one may
    // take once this one is freed: pass nullptr before freeing the image shown.
    void setImage(PeImage* image);
    PeImage* shownImage() const { return image; }

public:
    // The stamp shown on the time tab: its date in UTC, in local time, and
    // whether it can be a time at all (a reproducible build stores a hash).
    static QString stampNote(quint32 stamp, qint64 now);

private slots:
    void on_line_va_textEdited(const QString& text);
    void on_line_rva_textEdited(const QString& text);
    void on_line_raw_textEdited(const QString& text);
    void on_btn_count_clicked();
    void on_line_data_cursorPositionChanged(int oldPosition, int newPosition);
    void on_btn_saveData_clicked();
    void on_btn_push_clicked();

private:
    // The "计算时间" tab: a 32-bit stamp in hexadecimal and decimal, the date
    // and time it stands for in UTC and local time, the image's own stamp
    // shown first and on "刷新".
    void buildTimeTab();
    void showStamp(quint32 stamp, const QObject* typedInto);
    void loadStamp();

    // Back to what a calculator made for the image shows.
    void startOver();
    void markInput(int mode);
    void reloadIfStale();
    void showSection(quint64 offset);
    void showData(quint64 offset);
    void writeData(quint64 offset);

    Ui::DialogCount* ui = nullptr;
    int inputMode = 0;
    PeImage* image = nullptr;
    qint32 sectionCount = 0;
    quint64 imageBase = 0;
    quint32 fileAlignment = 0;
    quint32 sectionAlignment = 0;
    quint32 firstSectionRva = 0;
    quint32 imageEndRva = 0;
    quint64 vaLimit = 0;
    quint64 fileSize = 0;
    quint64 currentOffset = 0;
    // The buffer the values above were read from.
    BufferWatch referenceWatch;

    QLineEdit* stampHex = nullptr;
    QLineEdit* stampDecimal = nullptr;
    QDateTimeEdit* stampUtc = nullptr;
    QLineEdit* stampLocal = nullptr;
    QLabel* stampNoteLabel = nullptr;
};
