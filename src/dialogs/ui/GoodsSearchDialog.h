#pragma once
// GoodsSearchDialog ("جستجوی کالا"): goods searched by name words and code; Enter, the pick button
// or a double click takes the current goods into the desk's entry panel.
#include "desk/DeskTypes.h"
#include "dialogs/ui/SearchDialog.h"

#include <QSqlDatabase>

class QLineEdit;
class QTableView;

namespace tolka {
namespace dialogs {
class GoodsSearchModel;
}

class GoodsSearchDialog : public SearchDialog {
    Q_OBJECT
public:
    explicit GoodsSearchDialog(QSqlDatabase db, QWidget* parent = nullptr);
    ~GoodsSearchDialog() override;

    QLineEdit* nameSearchEdit = nullptr;  // name
    QLineEdit* codeSearchEdit = nullptr;  // code
    QTableView* goodsGrid = nullptr;

    // The pick, once made: the entry panel's values and the goods' own tax exemption.
    bool picked = false;
    desk::SelectedStuff selected;

    // Searches the names for every word of `text`, keeping the code filter.
    void ApplyStuffFilter(const QString& text);
    void BitBtn1Click();

protected:
    void pickCurrent() override { BitBtn1Click(); }
    void startOver() override;

private:
    void refilter();

    QSqlDatabase db_;
    dialogs::GoodsSearchModel* model_ = nullptr;
    QString nameText_;
};

}  // namespace tolka
