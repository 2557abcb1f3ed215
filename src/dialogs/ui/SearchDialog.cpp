/*
 * Base for the pick-from-list dialogs. A subclass creates its search boxes and model, calls
 * buildGrid once to lay out the grid with the pick and cancel buttons, and calls showResults after
 * each search. It supplies pickCurrent for every way of picking and startOver to reset the boxes
 * and the list. buildGrid must run before the first show, because showEvent and done use grid_.
 * The first show loads the stored grid layout and done saves it again, with mark_ tying the two to
 * one opening.
 */
#include "dialogs/ui/SearchDialog.h"

#include "common/StoredName.h"
#include "common/ui/AmountCells.h"
#include "common/ui/GridLayout.h"
#include "common/ui/ScreenPlacement.h"
#include "platform/Platform.h"

#include <QAbstractItemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tolka {

SearchDialog::SearchDialog(const QString& objectName, const QString& storedName, const QString& title, QWidget* parent)
    : QDialog(parent) {
    setObjectName(objectName);
    // The stored name can differ from the object name set just above.
    SetStoredName(this, storedName);
    setWindowTitle(title);
    setLayoutDirection(Qt::RightToLeft);
    OpenMaximised(this);
}

QTableView* SearchDialog::buildGrid(const QString& gridName, QAbstractItemModel* model, QHBoxLayout* boxes,
                                    const QList<QLineEdit*>& searchBoxes, const QList<QLineEdit*>& persianBoxes) {
    grid_ = new QTableView(this);
    grid_->setObjectName(gridName);
    SetStoredName(grid_, QStringLiteral("DBGrid1"));  // GridSettings.ini keeps its layout under this name
    grid_->setModel(model);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    PlaceAmountSigns(grid_);  // a balance owed is negative
    KeepEnterMeaning(grid_);  // Enter picks the row
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this] { ShowColumnMenu(grid_, grid_); });
    // pickCurrent is virtual, so each subclass decides what a pick records.
    connect(grid_, &QTableView::doubleClicked, this, [this] { pickCurrent(); });

    resultsGroup = new QGroupBox(this);
    (new QVBoxLayout(resultsGroup))->addWidget(grid_);

    pickButton = new QPushButton(QStringLiteral("(Enter) انتخاب"), this);
    pickButton->setObjectName(QStringLiteral("pickButton"));
    pickButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("(Esc) لغو"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    connect(pickButton, &QPushButton::clicked, this, [this] { pickCurrent(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pickButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(resultsGroup, 1);
    layout->addLayout(buttons);

    // Only the searchBoxes get the filter installed; eventFilter checks the watched box against
    // both lists.
    searchBoxes_ = searchBoxes;
    persianBoxes_ = persianBoxes;
    for (QLineEdit* box : searchBoxes) box->installEventFilter(this);
    return grid_;
}

// rows is the number of rows the model holds, count the number shown in the title. With rows 0
// nothing is made current and the columns stay unsized until a later search finds rows.
void SearchDialog::showResults(int rows, qint64 count) {
    if (rows > 0) grid_->setCurrentIndex(grid_->model()->index(0, 0));
    // Sized once, by the first rows found: measuring up to a thousand rows on every keystroke
    // was most of the time a keystroke took.
    if (!columnsSized_ && rows > 0) {
        WidenColumnsToContent(grid_);
        columnsSized_ = true;
    }
    resultsGroup->setTitle(QStringLiteral("تعداد: ") + QString::number(count));
}

// 0 comes back even for an empty model, so callers check the row count before they use it.
int SearchDialog::currentRow() const { return grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0; }

void SearchDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (mark_) return;
    mark_ = std::make_unique<FocusMarkHold>();
    LoadGridLayout(grid_);
    // startOver runs after the layout is loaded, so the first results show in the stored layout.
    startOver();
    // The focus goes to the first search box, if there is one.
    if (!searchBoxes_.isEmpty()) searchBoxes_.first()->setFocus();
}

void SearchDialog::done(int r) {
    // mark_ is set only between the first show and done, so a dialog closed without being shown
    // saves no layout.
    if (mark_) {
        SaveGridLayout(grid_);
        mark_.reset();
    }
    QDialog::done(r);
}

bool SearchDialog::eventFilter(QObject* watched, QEvent* event) {
    // qobject_cast gives null for anything that is not a line edit, and neither list contains
    // null, so such events fall through to QDialog.
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::FocusIn && persianBoxes_.contains(box)) platform::ActivatePersianKeyboard();
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && searchBoxes_.contains(box)) {
        grid_->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolka
