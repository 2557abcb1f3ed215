#pragma once
// What the goods and customer searches share: search boxes over a grid of results, Enter, the
// pick button or a double click picks the current row, Esc cancels, Down from a box goes to the
// grid; the grid's layout is kept between openings and its columns sized by the first rows found.
#include "common/ui/EnterAsTab.h"

#include <QDialog>
#include <QList>
#include <memory>

class QAbstractItemModel;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tolka {

class SearchDialog : public QDialog {
    Q_OBJECT
public:
    QGroupBox* resultsGroup = nullptr;
    QPushButton* pickButton = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    // `objectName` and `storedName` name the window; the grid keeps its layout as "DBGrid1".
    SearchDialog(const QString& objectName, const QString& storedName, const QString& title, QWidget* parent);

    // The results grid over `model`; `boxes` above it (their Down goes to the grid, the first
    // of `persianBoxes` asks for the Persian keyboard when it takes the focus).
    QTableView* buildGrid(const QString& gridName, QAbstractItemModel* model, QHBoxLayout* boxes,
                          const QList<QLineEdit*>& searchBoxes, const QList<QLineEdit*>& persianBoxes);
    // After a search: the first row current, the columns sized once, the count in the title.
    void showResults(int rows, qint64 count);

    // The pick (Enter, the pick button, a double click).
    virtual void pickCurrent() = 0;
    // Each opening starts from empty boxes and the whole list.
    virtual void startOver() = 0;

    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QTableView* grid() const { return grid_; }
    // The current row, or the first when none is current.
    int currentRow() const;

private:
    QTableView* grid_ = nullptr;
    QList<QLineEdit*> searchBoxes_;
    QList<QLineEdit*> persianBoxes_;
    bool columnsSized_ = false;
    std::unique_ptr<FocusMarkHold> mark_;
};

}  // namespace tolka
