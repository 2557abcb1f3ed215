#pragma once
// SettlementDialog: the settlement dialog ("تسویه فاکتور"). It splits the payable amount between cash
// and a card reader; the desk saves after it closes with a save request.
#include "sales/Settlement.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace tolka {

class MoneyEdit;

class SettlementDialog : public QDialog {
    Q_OBJECT
public:
    struct DeskLink {
        std::function<void(const QString&)> mobileChanged;  // copies into the desk's box at once
        std::function<void(const QString&)> nameChanged;
        std::function<void()> mobileLookup;                 // the desk's lookup, without messages
    };

    SettlementDialog(qint64 payable, const sales::SettlementState& desk, const QList<sales::CardReader>& readers,
            const QString& mobile, const QString& buyerName, const QString& saveCaption, DeskLink link,
            QWidget* parent = nullptr);

    // Valid after the dialog closed with a save request.
    bool saveRequested() const { return saveRequested_; }
    const sales::SettlementState& result() const { return state_; }

    QLineEdit* mobileEdit = nullptr;
    QLineEdit* nameEdit = nullptr;
    MoneyEdit* invoiceAmountEdit = nullptr;
    MoneyEdit* remainingEdit = nullptr;
    MoneyEdit* cashEdit = nullptr;
    MoneyEdit* cardEdit = nullptr;
    QList<QPushButton*> readerButtons;
    QPushButton* allCashButton = nullptr;
    QPushButton* allCardButton = nullptr;
    QPushButton* sendButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* cancelButton = nullptr;

    void chooseReader(int index);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void updateRemain();
    void save();
    void layoutReaderRows();

    sales::SettlementState state_;
    QList<sales::CardReader> readers_;
    DeskLink link_;
    bool setPos_ = false;
    int chosen_ = -1;
    bool saveRequested_ = false;
    QWidget* readerRows_[2] = {nullptr, nullptr};
};

}  // namespace tolka
