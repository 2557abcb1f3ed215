#pragma once
// CustomerSearchDialog ("جستجوی مشتری"): customers searched by name or mobile; the pick sets the
// desk's customer.
#include "dialogs/ui/SearchDialog.h"

#include <QSqlDatabase>

class QLineEdit;
class QTableView;

namespace tolka {
namespace dialogs {
class CustomerSearchModel;
}

class CustomerSearchDialog : public SearchDialog {
    Q_OBJECT
public:
    explicit CustomerSearchDialog(QSqlDatabase db, QWidget* parent = nullptr);
    ~CustomerSearchDialog() override;

    QLineEdit* searchEdit = nullptr;
    QTableView* customersGrid = nullptr;

    // The chosen customer's ID; -1 until a pick.
    bool picked = false;
    qint64 pickedId = -1;

    void BitBtn1Click();

protected:
    void pickCurrent() override { BitBtn1Click(); }
    void startOver() override;

private:
    void search(const QString& text);

    QSqlDatabase db_;
    dialogs::CustomerSearchModel* model_ = nullptr;
};

}  // namespace tolka
