/*
 * Lets the cashier find goods by name words and code and pick one. Each change to either box, or a
 * refreshed signal from the shared goods index, runs refilter. refilter asks that index for the
 * matching ids and hands them to GoodsSearchModel for the grid. showEvent sets up a fresh search
 * only on the first show after a done, marking that opening with mark_; done saves the grid layout
 * and clears the mark. BitBtn1Click loads the goods at the current row and fills Selected and
 * Picked before accepting, so callers read those fields after the dialog returns.
 */
#include "dialogs/ui/SearchStuffFrm.h"

#include "common/ui/AmountCells.h"
#include "common/ui/GridLayout.h"
#include "common/ui/ScreenPlacement.h"
#include "common/ui/TypingLimit.h"
#include "desk/Goods.h"
#include "desk/StoreFailure.h"
#include "dialogs/GoodsSearch.h"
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

static_assert(dialogs::kFieldNameRole == FieldNameRole, "grids keep their layouts by one field role");

TSearchStuffFrm::TSearchStuffFrm(QSqlDatabase db, QWidget* parent) : QDialog(parent), db_(std::move(db)) {
    setObjectName(QStringLiteral("SearchStuffFrm"));
    setWindowTitle(QStringLiteral("جستجوی کالا"));
    setLayoutDirection(Qt::RightToLeft);
    OpenMaximised(this);

    eDAdvEdit1 = new QLineEdit(this);
    eDAdvEdit1->setObjectName(QStringLiteral("eDAdvEdit1"));
    eDAdvEdit1->setPlaceholderText(QStringLiteral("نام کالا"));
    eDAdvEdit2 = new QLineEdit(this);
    eDAdvEdit2->setObjectName(QStringLiteral("eDAdvEdit2"));
    eDAdvEdit2->setPlaceholderText(QStringLiteral("کد کالا"));
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(new QLabel(QStringLiteral("نام کالا:"), this));
    boxes->addWidget(eDAdvEdit1, 3);
    boxes->addWidget(new QLabel(QStringLiteral("کد کالا:"), this));
    boxes->addWidget(eDAdvEdit2, 1);

    model_ = new dialogs::GoodsSearchModel(db_, this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(model_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    PlaceAmountSigns(DBGrid1);
    KeepEnterMeaning(DBGrid1);  // Enter picks the row
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this] { ShowColumnMenu(DBGrid1, DBGrid1); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { BitBtn1Click(); });

    GroupBox1 = new QGroupBox(this);
    (new QVBoxLayout(GroupBox1))->addWidget(DBGrid1);

    BitBtn1 = new QPushButton(QStringLiteral("(Enter) انتخاب"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("(Esc) لغو"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TSearchStuffFrm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(buttons);

    // The name text is trimmed and kept in nameText_, while the code box is read afresh in
    // refilter, so a change in either box searches with both.
    connect(eDAdvEdit1, &QLineEdit::textChanged, this, [this](const QString& t) { ApplyStuffFilter(t.trimmed()); });
    connect(eDAdvEdit2, &QLineEdit::textChanged, this, [this] { refilter(); });
    // Goods read again after another connection changed them: the same search over them.
    connect(&dialogs::GoodsIndexSignals(), &dialogs::GoodsIndexEvents::refreshed, this, [this] { refilter(); });
    eDAdvEdit1->installEventFilter(this);
    eDAdvEdit2->installEventFilter(this);
    TakeLatinDigits(eDAdvEdit2);  // a code typed on a Persian layout
}

TSearchStuffFrm::~TSearchStuffFrm() = default;

void TSearchStuffFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A non-null mark_ means this opening is already set up, so any further show event during the
    // same opening keeps the typed search and the current list.
    if (mark_) return;
    mark_ = std::make_unique<FocusMarkHold>();
    LoadGridLayout(DBGrid1);
    nameText_.clear();
    // Signals are blocked while the boxes are cleared so that clearing them does not run refilter
    // twice; the single call below searches with both boxes empty.
    const QSignalBlocker b1(eDAdvEdit1), b2(eDAdvEdit2);
    eDAdvEdit1->clear();
    eDAdvEdit2->clear();
    refilter();
    GroupBox1->setTitle(QStringLiteral("رکورد: ") + QString::number(model_->rowCount()));
    eDAdvEdit1->setFocus();
}

void TSearchStuffFrm::done(int r) {
    // Only an opening that showEvent set up saves the layout, and clearing mark_ makes the next
    // show start a fresh search.
    if (mark_) {
        SaveGridLayout(DBGrid1);
        mark_.reset();
    }
    QDialog::done(r);
}

void TSearchStuffFrm::ApplyStuffFilter(const QString& text) {
    nameText_ = text;
    refilter();
}

void TSearchStuffFrm::refilter() {
    // A store that cannot be read leaves the list as it was; the next keystroke tries again.
    if (!GuardStoreStep(this, "ApplyStuffFilter", [&] {
            // Both texts go to the shared index together, and the model then holds just the
            // matching ids.
            model_->setIds(dialogs::SharedGoodsIndex(db_).match(nameText_, eDAdvEdit2->text()));
        }))
        return;
    // The top match becomes current so that Enter or the pick button takes it without first moving
    // into the grid.
    if (model_->rowCount() > 0) DBGrid1->setCurrentIndex(model_->index(0, 0));
    // Sized once, by the first rows found: measuring up to a thousand rows on every keystroke
    // was most of the time a keystroke took.
    if (!columnsSized_ && model_->rowCount() > 0) {
        WidenColumnsToContent(DBGrid1);
        columnsSized_ = true;
    }
    GroupBox1->setTitle(QStringLiteral("تعداد: ") + QString::number(model_->rowCount()));
}

void TSearchStuffFrm::BitBtn1Click() {
    if (model_->rowCount() == 0) return;
    // With no current index the first row is taken; an empty list has already returned above.
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    std::optional<desk::SelectedStuff> picked;
    // A failed store read or an id with no goods leaves picked empty, and the dialog stays open
    // with nothing chosen.
    GuardStoreStep(this, "BitBtn1Click", [&] {
        if (const auto goods = desk::AnyGoodsById(db_, model_->idAt(row)))
            picked = desk::SelectedFromGoods(db_, *goods, desk::PickSource::Search, 0);
    });
    if (!picked) return;
    Selected = *picked;
    Picked = true;
    accept();
}

bool TSearchStuffFrm::eventFilter(QObject* watched, QEvent* event) {
    // Entering the name box switches to the Persian layout; where the platform has no switch, the
    // false result is ignored.
    if (event->type() == QEvent::FocusIn && watched == eDAdvEdit1) platform::ActivatePersianKeyboard();
    // Down in either box moves focus to the grid and is consumed, so the box never sees it; this
    // filter is installed only on the two boxes.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
        DBGrid1->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolka
