#pragma once

#include <QDialog>
#include <QString>
#include <QtGlobal>

class PeImage;

namespace Ui {
class DialogFeedback;
}

// 反馈: a problem report ready to copy, naming the program, Qt, the system
// and a summary of the open file. The file's path is left out unless
// "包含文件路径" is ticked: a path can say more about the user than the
// problem needs.
class DialogFeedback : public QDialog {
    Q_OBJECT
public:
    explicit DialogFeedback(QWidget* parent = nullptr);
    ~DialogFeedback() override;

    // Takes the summary of `image` (null: no file open) as it is now. Only
    // values are kept: the image may be edited or closed while the dialog
    // stays open.
    void setFile(const PeImage* image, bool modified);
    QString report() const;

private slots:
    void on_checkBox_includePath_toggled(bool checked);
    void on_btn_copy_clicked();

private:
    struct FileSummary {
        bool open = false;
        QString path;
        quint16 machine = 0;
        bool pe32Plus = false;
        qint64 size = 0;
        quint16 sections = 0;
        quint16 subsystem = 0;
        quint16 characteristics = 0;
        bool modified = false;
    };

    void showReport();

    Ui::DialogFeedback* ui = nullptr;
    FileSummary file;
};
