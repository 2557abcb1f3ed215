#include "dialogs/ui/CustomerSearchDialog.h"
#include "common/StoredName.h"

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

CustomerSearchDialog::CustomerSearchDialog(QSqlDatabase db, QWidget* parent) : QDialog(parent), db_(std::move(db)) {
    setObjectName(QStringLiteral("CustomerSearchDialog"));
    SetStoredName(this, QStringLiteral("SearchCusFrm"));
    setWindowTitle(QStringLiteral("جستجوی مشتری"));
    setLayoutDirection(Qt::RightToLeft);
    OpenMaximised(this);

    searchEdit = new QLineEdit(this);
    searchEdit->setObjectName(QStringLiteral("searchEdit"));
    searchEdit->setPlaceholderText(QStringLiteral("نام مشتری / تلفن همراه"));
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(new QLabel(QStringLiteral("نام مشتری / تلفن همراه:"), this));
    boxes->addWidget(searchEdit, 1);

    model_ = new dialogs::CustomerSearchModel(db_, this);
    customersGrid = new QTableView(this);
    customersGrid->setObjectName(QStringLiteral("customersGrid"));
    SetStoredName(customersGrid, QStringLiteral("DBGrid1"));  // GridSettings.ini keeps its layout under this name
    customersGrid->setModel(model_);
    customersGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    customersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    customersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    customersGrid->verticalHeader()->hide();
    PlaceAmountSigns(customersGrid);  // a balance owed is negative
    KeepEnterMeaning(customersGrid);  // Enter picks the row
    customersGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(customersGrid, &QWidget::customContextMenuRequested, this, [this] { ShowColumnMenu(customersGrid, customersGrid); });
    connect(customersGrid, &QTableView::doubleClicked, this, [this] { BitBtn1Click(); });

    resultsGroup = new QGroupBox(this);
    (new QVBoxLayout(resultsGroup))->addWidget(customersGrid);

    pickButton = new QPushButton(QStringLiteral("(Enter) انتخاب"), this);
    pickButton->setObjectName(QStringLiteral("pickButton"));
    pickButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("(Esc) لغو"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    connect(pickButton, &QPushButton::clicked, this, &CustomerSearchDialog::BitBtn1Click);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pickButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(resultsGroup, 1);
    layout->addLayout(buttons);

    connect(searchEdit, &QLineEdit::textChanged, this, &CustomerSearchDialog::search);
    searchEdit->installEventFilter(this);
}

CustomerSearchDialog::~CustomerSearchDialog() = default;

void CustomerSearchDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (mark_) return;
    mark_ = std::make_unique<FocusMarkHold>();
    LoadGridLayout(customersGrid);
    const QSignalBlocker block(searchEdit);
    searchEdit->clear();
    search(QString());
    searchEdit->setFocus();
}

void CustomerSearchDialog::done(int r) {
    if (mark_) {
        SaveGridLayout(customersGrid);
        mark_.reset();
    }
    QDialog::done(r);
}

void CustomerSearchDialog::search(const QString& text) {
    // A store that cannot be read leaves the list as it was; the next keystroke tries again.
    if (!GuardStoreStep(this, "search", [&] { model_->search(text); })) return;
    if (model_->rowCount() > 0) customersGrid->setCurrentIndex(model_->index(0, 0));
    // Sized once, by the first rows found: measuring up to a thousand rows on every keystroke
    // was most of the time a keystroke took.
    if (!columnsSized_ && model_->rowCount() > 0) {
        WidenColumnsToContent(customersGrid);
        columnsSized_ = true;
    }
    resultsGroup->setTitle(QStringLiteral("تعداد: ") + QString::number(model_->matchCount()));
}

void CustomerSearchDialog::BitBtn1Click() {
    if (model_->rowCount() == 0) return;
    const int row = customersGrid->currentIndex().isValid() ? customersGrid->currentIndex().row() : 0;
    pickedId = model_->idAt(row);
    picked = true;
    accept();
}

bool CustomerSearchDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == searchEdit) platform::ActivatePersianKeyboard();
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
        customersGrid->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolka
