#pragma once
// TPrintSettFrm: the print routing rows (printer, copies, template, print name, goods group).
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tolka {

class TPrintSettFrm : public QDialog {
    Q_OBJECT
public:
    explicit TPrintSettFrm(QWidget* parent = nullptr);
    // Switches the main button to delete mode when the list has rows.
    void PrinterViewCell();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void BitBtn1Click();
    void reloadRows();
    void setAddMode();

    QComboBox* ComboBox1;
    QSpinBox* SpinEdit1;
    QLineEdit* PrintFile;
    QLineEdit* PrintName;
    QComboBox* MyDBLookupComboBoxStuffGrp;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QTableWidget* DBGrid1;
};

}  // namespace tolka
