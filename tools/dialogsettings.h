#pragma once

#include <QDialog>

class QShowEvent;

namespace Ui {
class DialogSettings;
}

// 设置: the pages' font, the number of recent files and the interface
// language. 确定 stores them in AppSettings; 取消 stores nothing, and the
// next showing starts again from what is stored.
class DialogSettings : public QDialog {
    Q_OBJECT
public:
    explicit DialogSettings(QWidget* parent = nullptr);
    ~DialogSettings() override;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();

    Ui::DialogSettings* ui = nullptr;
};
