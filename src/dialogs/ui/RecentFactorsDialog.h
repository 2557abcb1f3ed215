#pragma once
// RecentFactorsDialog ("فاکتورهای اخیر"): saved factors by filters, their totals, and reopening
// one on the desk. CardReaderTotalsDialog sums card payments per reader under the same filters.
#include "dialogs/FactorSearch.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tolka {

class FactorListModel;
class FormattedProxyModel;
class MoneyEdit;

class RecentFactorsDialog : public QDialog {
    Q_OBJECT
public:
    explicit RecentFactorsDialog(int veskTyp, QWidget* parent = nullptr);
    ~RecentFactorsDialog() override;

    // Set by the desk: opens the factor for editing; false when the cashier declined.
    std::function<bool(qint64 factorId)> openOnDesk;

    FactorFilter filter() const;
    void SearchClick();  // search
    void ShowFactor();    // reopen the current row on the desk
    void CardReaderTotalsClick();
    void ResendClick();  // sends the current factor again
    int rowCount() const;
    qint64 currentFactorId() const;

    QLineEdit* factorNoEdit = nullptr;
    QLineEdit* receiptNoEdit = nullptr;
    QComboBox* sendTypeCombo = nullptr;  // send type
    QLineEdit* fromDateEdit = nullptr;
    QLineEdit* toDateEdit = nullptr;
    QComboBox* fromTimeCombo = nullptr;
    QComboBox* toTimeCombo = nullptr;
    QComboBox* saveTypeCombo = nullptr;
    QComboBox* editTypeCombo = nullptr;
    QComboBox* cardReaderCombo = nullptr;
    QComboBox* uploadCombo = nullptr;  // any, pending, given up
    QTableView* factorsGrid = nullptr;
    QGroupBox* factorsGroup = nullptr;
    QPushButton* searchButton = nullptr;  // search
    QPushButton* chooseButton = nullptr;
    QPushButton* closeButton = nullptr;  // close
    QPushButton* cardReaderTotalsButton = nullptr;
    QPushButton* resendButton = nullptr;
    MoneyEdit *totalPriceEdit = nullptr, *totalDiscountEdit = nullptr, *netSumEdit = nullptr, *totalCountEdit = nullptr,
              *unpaidSumEdit = nullptr, *creditSumEdit = nullptr, *cashSumEdit = nullptr, *cardSumEdit = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    int veskTyp_;
    FactorListModel* model_ = nullptr;
    FormattedProxyModel* proxy_ = nullptr;
    bool layoutLoaded_ = false;
};

class CardReaderTotalsDialog : public QDialog {
    Q_OBJECT
public:
    CardReaderTotalsDialog(const QList<PosTotal>& rows, QWidget* parent = nullptr);
    QTableView* Grid = nullptr;
    QGroupBox* Box = nullptr;
};

}  // namespace tolka
