#pragma once
// GoodsSearchDialog ("جستجوی کالا"): goods searched by name words and code; Enter, the pick button
// or a double click takes the current goods into the desk's entry panel.
#include "desk/DeskTypes.h"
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
class GoodsSearchModel;
}

class GoodsSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit GoodsSearchDialog(QSqlDatabase db, QWidget* parent = nullptr);
    ~GoodsSearchDialog() override;

    QLineEdit* nameSearchEdit = nullptr;  // name
    QLineEdit* codeSearchEdit = nullptr;  // code
    QGroupBox* resultsGroup = nullptr;
    QTableView* goodsGrid = nullptr;
    QPushButton* pickButton = nullptr;   // pick
    QPushButton* cancelButton = nullptr;   // cancel

    // The pick, once made: the entry panel's values and the goods' own tax exemption.
    bool picked = false;
    desk::SelectedStuff selected;

    // Searches the names for every word of `text`, keeping the code filter.
    void ApplyStuffFilter(const QString& text);
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool columnsSized_ = false;
    void refilter();

    QSqlDatabase db_;
    dialogs::GoodsSearchModel* model_ = nullptr;
    QString nameText_;
    std::unique_ptr<FocusMarkHold> mark_;
};

}  // namespace tolka
