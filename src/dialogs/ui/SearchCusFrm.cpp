/*
 * Lets the cashier find a customer by name or mobile number and pick one. Each edit of the search
 * box reruns the model's search, and the grid shows the matches with the first row current. Enter,
 * the pick button or a double click stores the chosen row's id in PickedId, sets Picked and
 * accepts. The first show of an opening loads the stored grid layout, empties the box and lists
 * every customer; done saves the layout, and mark_ pairs the two so each happens once per opening.
 */
#include "dialogs/ui/SearchCusFrm.h"

#include "common/ui/AmountCells.h"
#include "common/ui/GridLayout.h"
#include "common/ui/ScreenPlacement.h"
#include "desk/StoreFailure.h"
#include "dialogs/CustomerSearch.h"
#include "platform/Platform.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tolka {

TSearchCusFrm::TSearchCusFrm(QSqlDatabase db, QWidget* parent) : QDialog(parent), db_(std::move(db)) {
    setObjectName(QStringLiteral("SearchCusFrm"));
    setWindowTitle(QStringLiteral("جستجوی مشتری"));
    setLayoutDirection(Qt::RightToLeft);
    OpenMaximised(this);

    eDAdvEdit1 = new QLineEdit(this);
    eDAdvEdit1->setObjectName(QStringLiteral("eDAdvEdit1"));
    eDAdvEdit1->setPlaceholderText(QStringLiteral("نام مشتری / تلفن همراه"));
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(new QLabel(QStringLiteral("نام مشتری / تلفن همراه:"), this));
    boxes->addWidget(eDAdvEdit1, 1);

    // The model runs its searches on db_ and is parented to the dialog, so it lives as long as the
    // dialog does.
    model_ = new dialogs::CustomerSearchModel(db_, this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(model_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    PlaceAmountSigns(DBGrid1);  // a balance owed is negative
    KeepEnterMeaning(DBGrid1);  // Enter picks the row
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The column menu opens for a right click anywhere on the grid.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this] { ShowColumnMenu(DBGrid1, DBGrid1); });
    // The clicked index is not passed on: the pick takes the current row, which the first click of
    // the double click has already made current.
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { BitBtn1Click(); });

    GroupBox1 = new QGroupBox(this);
    (new QVBoxLayout(GroupBox1))->addWidget(DBGrid1);

    BitBtn1 = new QPushButton(QStringLiteral("(Enter) انتخاب"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("(Esc) لغو"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Not auto-default, so Enter pressed while the cancel button has the focus does not cancel.
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TSearchCusFrm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(buttons);

    // Each keystroke runs search with the new text; the filter on the box routes its focus and key
    // events through eventFilter.
    connect(eDAdvEdit1, &QLineEdit::textChanged, this, &TSearchCusFrm::search);
    eDAdvEdit1->installEventFilter(this);
}

TSearchCusFrm::~TSearchCusFrm() = default;

void TSearchCusFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // mark_ is only cleared in done, so showing the dialog again within the same opening keeps the
    // typed text and the list.
    if (mark_) return;
    mark_ = std::make_unique<FocusMarkHold>();
    LoadGridLayout(DBGrid1);
    // The blocker keeps clear() from firing textChanged, so search runs only once here, with the
    // empty text.
    const QSignalBlocker block(eDAdvEdit1);
    eDAdvEdit1->clear();
    search(QString());
    eDAdvEdit1->setFocus();
}

void TSearchCusFrm::done(int r) {
    if (mark_) {
        SaveGridLayout(DBGrid1);
        mark_.reset();
    }
    QDialog::done(r);
}

void TSearchCusFrm::search(const QString& text) {
    // A store that cannot be read leaves the list as it was; the next keystroke tries again.
    if (!GuardStoreStep(this, "search", [&] { model_->search(text); })) return;
    // The first match is made current so Enter picks it without moving down first.
    if (model_->rowCount() > 0) DBGrid1->setCurrentIndex(model_->index(0, 0));
    // Sized once, by the first rows found: measuring up to a thousand rows on every keystroke
    // was most of the time a keystroke took.
    if (!columnsSized_ && model_->rowCount() > 0) {
        WidenColumnsToContent(DBGrid1);
        columnsSized_ = true;
    }
    // The title shows the model's matchCount, not the number of rows it holds.
    GroupBox1->setTitle(QStringLiteral("تعداد: ") + QString::number(model_->matchCount()));
}

void TSearchCusFrm::BitBtn1Click() {
    // With no rows nothing is picked and the dialog stays open.
    if (model_->rowCount() == 0) return;
    // With no current index the first row is taken.
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    PickedId = model_->idAt(row);
    Picked = true;
    accept();
}

bool TSearchCusFrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == eDAdvEdit1) platform::ActivatePersianKeyboard();
    // Down is consumed here, so the line edit never sees it, and the focus moves to the grid.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
        DBGrid1->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolka
