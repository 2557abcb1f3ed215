#include "dialogs/ui/GoodsSearchDialog.h"
#include "common/StoredName.h"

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

GoodsSearchDialog::GoodsSearchDialog(QSqlDatabase db, QWidget* parent) : QDialog(parent), db_(std::move(db)) {
    setObjectName(QStringLiteral("GoodsSearchDialog"));
    SetStoredName(this, QStringLiteral("SearchStuffFrm"));
    setWindowTitle(QStringLiteral("جستجوی کالا"));
    setLayoutDirection(Qt::RightToLeft);
    OpenMaximised(this);

    nameSearchEdit = new QLineEdit(this);
    nameSearchEdit->setObjectName(QStringLiteral("nameSearchEdit"));
    nameSearchEdit->setPlaceholderText(QStringLiteral("نام کالا"));
    codeSearchEdit = new QLineEdit(this);
    codeSearchEdit->setObjectName(QStringLiteral("codeSearchEdit"));
    codeSearchEdit->setPlaceholderText(QStringLiteral("کد کالا"));
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(new QLabel(QStringLiteral("نام کالا:"), this));
    boxes->addWidget(nameSearchEdit, 3);
    boxes->addWidget(new QLabel(QStringLiteral("کد کالا:"), this));
    boxes->addWidget(codeSearchEdit, 1);

    model_ = new dialogs::GoodsSearchModel(db_, this);
    goodsGrid = new QTableView(this);
    goodsGrid->setObjectName(QStringLiteral("goodsGrid"));
    SetStoredName(goodsGrid, QStringLiteral("DBGrid1"));  // GridSettings.ini keeps its layout under this name
    goodsGrid->setModel(model_);
    goodsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    goodsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    goodsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    goodsGrid->verticalHeader()->hide();
    PlaceAmountSigns(goodsGrid);
    KeepEnterMeaning(goodsGrid);  // Enter picks the row
    goodsGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(goodsGrid, &QWidget::customContextMenuRequested, this, [this] { ShowColumnMenu(goodsGrid, goodsGrid); });
    connect(goodsGrid, &QTableView::doubleClicked, this, [this] { BitBtn1Click(); });

    resultsGroup = new QGroupBox(this);
    (new QVBoxLayout(resultsGroup))->addWidget(goodsGrid);

    pickButton = new QPushButton(QStringLiteral("(Enter) انتخاب"), this);
    pickButton->setObjectName(QStringLiteral("pickButton"));
    pickButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("(Esc) لغو"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    connect(pickButton, &QPushButton::clicked, this, &GoodsSearchDialog::BitBtn1Click);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pickButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(resultsGroup, 1);
    layout->addLayout(buttons);

    connect(nameSearchEdit, &QLineEdit::textChanged, this, [this](const QString& t) { ApplyStuffFilter(t.trimmed()); });
    connect(codeSearchEdit, &QLineEdit::textChanged, this, [this] { refilter(); });
    // Goods read again after another connection changed them: the same search over them.
    connect(&dialogs::GoodsIndexSignals(), &dialogs::GoodsIndexEvents::refreshed, this, [this] { refilter(); });
    nameSearchEdit->installEventFilter(this);
    codeSearchEdit->installEventFilter(this);
    TakeLatinDigits(codeSearchEdit);  // a code typed on a Persian layout
}

GoodsSearchDialog::~GoodsSearchDialog() = default;

void GoodsSearchDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (mark_) return;
    mark_ = std::make_unique<FocusMarkHold>();
    LoadGridLayout(goodsGrid);
    nameText_.clear();
    const QSignalBlocker b1(nameSearchEdit), b2(codeSearchEdit);
    nameSearchEdit->clear();
    codeSearchEdit->clear();
    refilter();
    resultsGroup->setTitle(QStringLiteral("رکورد: ") + QString::number(model_->rowCount()));
    nameSearchEdit->setFocus();
}

void GoodsSearchDialog::done(int r) {
    if (mark_) {
        SaveGridLayout(goodsGrid);
        mark_.reset();
    }
    QDialog::done(r);
}

void GoodsSearchDialog::ApplyStuffFilter(const QString& text) {
    nameText_ = text;
    refilter();
}

void GoodsSearchDialog::refilter() {
    // A store that cannot be read leaves the list as it was; the next keystroke tries again.
    if (!GuardStoreStep(this, "ApplyStuffFilter", [&] {
            model_->setIds(dialogs::SharedGoodsIndex(db_).match(nameText_, codeSearchEdit->text()));
        }))
        return;
    if (model_->rowCount() > 0) goodsGrid->setCurrentIndex(model_->index(0, 0));
    // Sized once, by the first rows found: measuring up to a thousand rows on every keystroke
    // was most of the time a keystroke took.
    if (!columnsSized_ && model_->rowCount() > 0) {
        WidenColumnsToContent(goodsGrid);
        columnsSized_ = true;
    }
    resultsGroup->setTitle(QStringLiteral("تعداد: ") + QString::number(model_->rowCount()));
}

void GoodsSearchDialog::BitBtn1Click() {
    if (model_->rowCount() == 0) return;
    const int row = goodsGrid->currentIndex().isValid() ? goodsGrid->currentIndex().row() : 0;
    std::optional<desk::SelectedStuff> found;
    GuardStoreStep(this, "BitBtn1Click", [&] {
        if (const auto goods = desk::AnyGoodsById(db_, model_->idAt(row)))
            found = desk::SelectedFromGoods(db_, *goods, desk::PickSource::Search, 0);
    });
    if (!found) return;
    selected = *found;
    picked = true;
    accept();
}

bool GoodsSearchDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == nameSearchEdit) platform::ActivatePersianKeyboard();
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
        goodsGrid->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolka
