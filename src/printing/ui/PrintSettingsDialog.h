#pragma once
// PrintSettingsDialog: the print routing rows (printer, copies, template, print name, goods group).
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tolka {

class PrintSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrintSettingsDialog(QWidget* parent = nullptr);
    // Switches the main button to delete mode when the list has rows.
    void PrinterViewCell();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void AddDeleteClick();
    void reloadRows();
    void setAddMode();

    QComboBox* printerCombo;
    QSpinBox* copiesSpin;
    QLineEdit* templateFileEdit;
    QLineEdit* printNameEdit;
    QComboBox* goodsGroupCombo;
    QCheckBox* latinDigitsCheck;
    QPushButton* addDeleteButton;
    QPushButton* closeButton;
    QTableWidget* routingGrid;
};

}  // namespace tolka
