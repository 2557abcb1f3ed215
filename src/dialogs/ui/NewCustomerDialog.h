#pragma once
// NewCustomerDialog ("ثبت مشتری جدید"): collects a name and a mobile number. Customers arrive with the
// customer download; this version creates none and says so.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tolka {

class NewCustomerDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewCustomerDialog(QWidget* parent = nullptr);

    QLineEdit* nameEdit = nullptr;
    QLineEdit* mobileEdit = nullptr;
    QPushButton* saveButton = nullptr;  // save
    QPushButton* closeButton = nullptr;  // close
    qint64 SelUserID = -1;

    void SaveClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tolka
