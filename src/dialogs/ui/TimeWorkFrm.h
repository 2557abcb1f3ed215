#pragma once
// TTimeWorkFrm: the end of the working day, after which receipt numbers start again from 1.
#include <QDialog>

class QComboBox;
class QPushButton;

namespace tolka {

class TTimeWorkFrm : public QDialog {
    Q_OBJECT
public:
    explicit TTimeWorkFrm(QWidget* parent = nullptr);
    QComboBox* MarkCombo = nullptr;
    QPushButton* BitBtn1 = nullptr;  // save
    QPushButton* CloseBtn = nullptr;

    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace tolka
