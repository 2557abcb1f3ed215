#pragma once
// TSearchFactorFrm ("فاکتورهای اخیر"): saved factors by filters, their totals, and reopening
// one on the desk. TPosReportFrm sums card payments per reader under the same filters.
#include "dialogs/FactorSearch.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;

namespace tolka {

class FormattedProxyModel;
class MoneyEdit;

class TSearchFactorFrm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchFactorFrm(int veskTyp, QWidget* parent = nullptr);
    ~TSearchFactorFrm() override;

    // Set by the desk: opens the factor for editing; false when the cashier declined.
    std::function<bool(qint64 factorId)> openOnDesk;

    FactorFilter filter() const;
    void BitBtn2Click();  // search
    void ShowFactor();    // reopen the current row on the desk
    void PosComboBtnClick();
    void ResendClick();  // sends the current factor again
    int rowCount() const;
    qint64 currentFactorId() const;

    QLineEdit* FC_FactorNo = nullptr;
    QLineEdit* FC_FishNo = nullptr;
    QComboBox* ComboBox1 = nullptr;  // send type
    QLineEdit* FC_Date = nullptr;
    QLineEdit* FC_DateTo = nullptr;
    QComboBox* ComboBoxFromTime = nullptr;
    QComboBox* ComboBoxToTime = nullptr;
    QComboBox* ComboBoxSaveTyp = nullptr;
    QComboBox* ComboBoxEditTyp = nullptr;
    QComboBox* PosCombo = nullptr;
    QComboBox* UploadCombo = nullptr;  // any, pending, given up
    QTableView* DBGrid1 = nullptr;
    QGroupBox* GridBox = nullptr;
    QPushButton* BitBtn2 = nullptr;  // search
    QPushButton* ChooseBtn = nullptr;
    QPushButton* BitBtn3 = nullptr;  // close
    QPushButton* PosComboBtn = nullptr;
    QPushButton* ResendBtn = nullptr;
    MoneyEdit *AllPriceEdt = nullptr, *AllDisEdt = nullptr, *SumPriceEdt = nullptr, *AllCountEdt = nullptr,
              *RemainPriceEdt = nullptr, *EtebariSumEdt = nullptr, *NaghdiSumEdt = nullptr, *PosSumEdt = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    int veskTyp_;
    QSqlQueryModel* model_ = nullptr;
    FormattedProxyModel* proxy_ = nullptr;
    bool layoutLoaded_ = false;
};

class TPosReportFrm : public QDialog {
    Q_OBJECT
public:
    TPosReportFrm(const QList<PosTotal>& rows, QWidget* parent = nullptr);
    QTableView* Grid = nullptr;
    QGroupBox* Box = nullptr;
};

}  // namespace tolka
