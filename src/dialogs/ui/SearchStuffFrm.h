#pragma once
// TSearchStuffFrm ("جستجوی کالا"): goods searched by name words and code; Enter, the pick button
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

class TSearchStuffFrm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchStuffFrm(QSqlDatabase db, QWidget* parent = nullptr);
    ~TSearchStuffFrm() override;

    QLineEdit* eDAdvEdit1 = nullptr;  // name
    QLineEdit* eDAdvEdit2 = nullptr;  // code
    QGroupBox* GroupBox1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QPushButton* BitBtn1 = nullptr;   // pick
    QPushButton* BitBtn2 = nullptr;   // cancel

    // The pick, once made: the entry panel's values and the goods' own tax exemption.
    bool Picked = false;
    desk::SelectedStuff Selected;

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
