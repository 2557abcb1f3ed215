#pragma once
// CustomerSearchDialog ("جستجوی مشتری"): customers searched by name; the pick sets the desk's customer.
#include "common/ui/EnterAsTab.h"

#include <QDialog>
#include <QSqlDatabase>
#include <memory>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tolka {
namespace dialogs {
class CustomerSearchModel;
}

class CustomerSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit CustomerSearchDialog(QSqlDatabase db, QWidget* parent = nullptr);
    ~CustomerSearchDialog() override;

    QLineEdit* searchEdit = nullptr;
    QGroupBox* resultsGroup = nullptr;
    QTableView* customersGrid = nullptr;
    QPushButton* pickButton = nullptr;
    QPushButton* cancelButton = nullptr;

    // The chosen customer's ID; -1 until a pick.
    bool picked = false;
    qint64 pickedId = -1;

    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool columnsSized_ = false;
    void search(const QString& text);

    QSqlDatabase db_;
    dialogs::CustomerSearchModel* model_ = nullptr;
    std::unique_ptr<FocusMarkHold> mark_;
};

}  // namespace tolka
