#pragma once
// LineEditDialog: editing one working line (counts, discount as amount or percent, note) with
// sixteen quick-text buttons. Confirming rewrites the line; the desk refreshes its list after.
#include "desk/DeskTypes.h"
#include "desk/LineEdit.h"
#include "desk/WorkingLines.h"

#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tolka {

class MoneyEdit;

class LineEditDialog : public QDialog {
    Q_OBJECT
public:
    LineEditDialog(desk::DeskContext ctx, desk::TaxState tax, desk::WorkingLine line, QWidget* parent = nullptr);

    QLabel* headingLabel = nullptr;
    qint64 unitPrice = 0;
    MoneyEdit* discountEdit = nullptr;
    QLineEdit* discountPercentEdit = nullptr;
    QLineEdit* countEdit = nullptr;
    QLineEdit* boxCountEdit = nullptr;  // its "tag" property holds countInBox
    // One more or one less by touch (countUpButton, countDownButton, boxCountUpButton...).
    QPushButton* countUpButton = nullptr;
    QPushButton* countDownButton = nullptr;
    QPushButton* boxCountUpButton = nullptr;
    QPushButton* boxCountDownButton = nullptr;
    QPlainTextEdit* noteEdit = nullptr;
    QPushButton* confirmButton = nullptr;  // confirm
    QPushButton* cancelButton = nullptr;  // cancel
    QList<QPushButton*> quickButtons;  // quickButton1 .. 16, stored in tempText as Button1 .. Button16

    int mouseDownInt = 0;
    bool breakMounseDown = false;

    void FormShow();
    void ConfirmClick();
    void DiscountPercentChange();

    // Opens QuickTextDialog for a quick-text button (tests replace it to answer the dialog).
    std::function<void(QPushButton*, bool filled)> openTempName;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    desk::LineEditValues values() const;
    void stepCount(desk::LineCountField field, bool up);
    void quickClicked(QPushButton* b);
    void defaultOpenTempName(QPushButton* b, bool filled);

    desk::DeskContext ctx_;
    desk::TaxState tax_;
    desk::WorkingLine line_;
    QTimer* longPress_ = nullptr;
    QPushButton* pressed_ = nullptr;
    bool shown_ = false;
};

}  // namespace tolka
