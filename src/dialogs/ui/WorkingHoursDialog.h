#pragma once
// WorkingHoursDialog: the end of the working day, after which receipt numbers start again from 1.
#include <QDialog>

class QComboBox;
class QPushButton;

namespace tolka {

class WorkingHoursDialog : public QDialog {
    Q_OBJECT
public:
    explicit WorkingHoursDialog(QWidget* parent = nullptr);
    QComboBox* markCombo = nullptr;
    QPushButton* saveButton = nullptr;  // save
    QPushButton* closeButton = nullptr;

    void SaveClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace tolka
