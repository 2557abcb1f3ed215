#pragma once
// TNewCustFrm ("ثبت مشتری جدید"): collects a name and a mobile number. Customers arrive with the
// customer download; this version creates none and says so.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tolka {

class TNewCustFrm : public QDialog {
    Q_OBJECT
public:
    explicit TNewCustFrm(QWidget* parent = nullptr);

    QLineEdit* CustNameEdt = nullptr;
    QLineEdit* CustMobileEdt = nullptr;
    QPushButton* BitBtn1 = nullptr;  // save
    QPushButton* BitBtn2 = nullptr;  // close
    qint64 SelUserID = -1;

    void BitBtn1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tolka
