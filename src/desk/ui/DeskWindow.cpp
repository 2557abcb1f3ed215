/*
 * The cashier's invoice window, which builds the customer and invoice headers, the goods entry
 * strip, the working-lines grid beside the goods pages, the totals cards, the button bar and the
 * status bar. User actions are handed to the DeskSession, and each DeskOutcome it returns goes
 * through Apply, which may select the last line and moves the keyboard focus. Session signals
 * drive the Show* methods, which write into the boxes under rendering_, so their change signals
 * are not sent back to the session. Desk-wide keys reach handleDeskKey through an application
 * event filter, while keys meant for one box go through eventFilter. Dialogs, downloads and
 * printing come from hooks, which are checked before each use.
 */
#include "desk/ui/DeskWindow.h"
#include "common/StoredName.h"

#include "common/Amounts.h"
#include "common/ButtonRow.h"
#include "common/Jalali.h"
#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "common/TextUtils.h"
#include "common/ui/AmountCells.h"
#include "common/ui/FlashControl.h"
#include "common/ui/GridLayout.h"
#include "common/ui/InputBox.h"
#include "common/ui/RoundedCard.h"
#include "common/ui/ScreenPlacement.h"
#include "common/ui/TouchSize.h"
#include "desk/Customers.h"
#include "desk/DeskFit.h"
#include "desk/Goods.h"
#include "desk/WorkingLinesModel.h"
#include "common/ui/EnterAsTab.h"
#include "desk/ui/GoodsPages.h"
#include "desk/CustomerListModel.h"
#include "desk/ui/CustomerBoxView.h"
#include "common/ui/MoneyEdit.h"
#include "common/ui/TypingLimit.h"
#include "desk/ui/LineEditDialog.h"
#include "dialogs/GoodsSearch.h"
#include "dialogs/ui/NewCustomerDialog.h"
#include "dialogs/ui/CustomerSearchDialog.h"
#include "dialogs/ui/GoodsSearchDialog.h"
#include "dialogs/ui/BarcodeChoiceDialog.h"
#include "platform/Platform.h"
#include "store/ConfigIni.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "sync/FactorUpload.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QSqlRecord>
#include <QStatusBar>
#include <QStringListModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolka {

// The grid layout helpers and this model's headerData must name a column's field under the same
// role. If either constant changes, this stops compiling instead of layouts silently failing to
// match columns.
static_assert(desk::WorkingLinesModel::FieldRole == FieldNameRole, "grids keep their layouts by one field role");

namespace {

// Colours of the working-lines grid's palette (buildMiddle): the selected row, the alternating row
// and the text.
const QColor kRowSelected(0x96, 0xC0, 0xEB);
const QColor kRowEven(0xDC, 0xF2, 0xE8);
const QColor kGridText(0x1E, 0x38, 0x53);

// Columns the working-lines grid shows, in this order, until the cashier stores a layout of his
// own: what a cashier reads, the count beside the name.
const QStringList kShownLineFields = {QStringLiteral("StuffName"), QStringLiteral("FinalCount"),
                                      QStringLiteral("StuffPrice"), QStringLiteral("DisPrice"),
                                      QStringLiteral("TaxPrice"), QStringLiteral("StuffPriceSum")};

// Up to 12 significant digits with no trailing zeros: 3 shows as "3" and 2.5 as "2.5". A sum such
// as 0.1 + 0.2 shows as "0.3" rather than its full binary tail.
QString countText(double v) { return QString::number(v, 'g', 12); }

// Enter on a focused button presses it (and only then: the desk has no default button).
QPushButton* plainButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Auto-default lets a focused button take Enter as a click.
    b->setAutoDefault(true);
    return b;
}

QLineEdit* namedEdit(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// Counts both the main Return key and the keypad's Enter key as Enter.
bool isEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }
// Enter without Ctrl, Shift or Alt: the keypad's Enter (it carries the keypad mark) is Enter.
bool isPlainEnter(const QKeyEvent* k) { return isEnter(k) && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier; }

// A modal dialog over the desk hands the keyboard back to the desk when it closes.
// The desk's keys work wherever the focus is in the desk (not in a dialog over it). An object of
// its own watches the application, so the desk's widget filters see each event once.
class DeskKeysFilter : public QObject {
public:
    // Parented to the desk, so it is deleted with the desk, and Qt then drops it from the
    // application's filters.
    explicit DeskKeysFilter(DeskWindow* desk) : QObject(desk), desk_(desk) {}
    // Set right after construction (see the constructor); eventFilter calls it without checking,
    // so it must be set before any key arrives.
    std::function<bool(QKeyEvent*)> handle;

    // Installed on the application, so it sees each event before the widgets' own filters. Only
    // the desk's focus widget counts, which means a key propagating up to a parent is handled just
    // once. Keys in a dialog over the desk (a different window()) and keys while a popup such as a
    // combo list or menu is open are left alone.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != desk_ || w != QApplication::focusWidget() || QApplication::activePopupWidget())
            return false;
        auto* k = static_cast<QKeyEvent*>(event);
        if (type == QEvent::ShortcutOverride) {
            // Keep the boxes from claiming the desk's keys (a line edit takes Ctrl+Del).
            const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
            // The same keys handleDeskKey acts on. F9 is absent, so the day-report action's
            // shortcut still fires.
            const bool ours = (mods == Qt::ControlModifier && (isEnter(k) || k->key() == Qt::Key_Delete)) ||
                              (mods == Qt::NoModifier &&
                               (k->key() == Qt::Key_F3 || k->key() == Qt::Key_F5 || k->key() == Qt::Key_F7 ||
                                k->key() == Qt::Key_F11 || k->key() == Qt::Key_F12 || k->key() == Qt::Key_Insert));
            // Accepting the override and returning true means the focused box never claims the key
            // for itself. Qt then delivers it as a key press, which reaches handle below.
            if (ours) event->accept();
            return ours;
        }
        // True consumes the key press. False lets it go on to the widget and to
        // DeskWindow::eventFilter.
        return handle(k);
    }

private:
    DeskWindow* desk_;
};

// Scope guard: when the scope ends, whether normally or by an exception, the desk is activated and
// raised again. Declared before a dialog, it is destroyed after that dialog.
struct BackToDesk {
    QWidget* desk;
    ~BackToDesk() {
        desk->activateWindow();
        desk->raise();
    }
};

}  // namespace

// A single hooks object, made on first call, that every DeskWindow takes at construction.
DeskHooks& DefaultDeskHooks() {
    static DeskHooks hooks;
    return hooks;
}

DeskWindow::DeskWindow(QWidget* parent) : QDialog(parent), hooks(DefaultDeskHooks()) {
    setObjectName(QStringLiteral("DeskWindow"));
    SetStoredName(this, QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("فاکتور تولکا"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    InstallEnterAsTab();

    // Settings are read once here. The device GUID becomes the session's tempId, which selects
    // this terminal's working lines.
    const SettingsValues s = Settings().snapshot();
    desk::DeskContext ctx;
    ctx.db = Db();
    ctx.tempId = s.DeviceGUID;
    ctx.userId = s.UserId;
    ctx.taxPercent = s.TaxPercent;
    // The session is made before anything else is built, because the builders bind boxes to its
    // models and slots.
    session_ = new desk::DeskSession(ctx, s.VeskTyp, this);
    // Called when a scan matches several goods. The desk comes back after the dialog has been
    // destroyed.
    session_->chooseGoods = [this](const QList<desk::GoodsRow>& found) {
        BackToDesk back{this};
        BarcodeChoiceDialog dlg(found, this);
        dlg.exec();
        return dlg.current();  // Enter and Escape alike take the current goods
    };

    // Added top to bottom in this order. Each builder creates the members added after it
    // (linesGroup, totalsPanel), and only the lines group takes the spare height.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);
    root->setSpacing(4);
    auto* header = new QWidget(this);
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    buildHeader(header);
    root->addWidget(header);
    auto* strip = new QWidget(this);
    buildEntryStrip(strip);
    root->addWidget(strip);
    buildMiddle();
    root->addWidget(linesGroup, 1);
    buildTotals();
    root->addWidget(totalsPanel);
    auto* bar = new QWidget(this);
    buildButtonBar(bar);
    root->addWidget(bar);
    statusStrip = new QStatusBar(this);
    statusStrip->setSizeGripEnabled(false);
    // Four panels, filled elsewhere. Panel 0 holds the clock (ClockTick), panel 1 the shop name
    // (the only one that stretches), panel 2 the user and panel 3 the tolka id (FormShow).
    for (int i = 0; i < 4; ++i) {
        statusPanels[i] = new QLabel(statusStrip);
        statusPanels[i]->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        statusStrip->addWidget(statusPanels[i], i == 1 ? 1 : 0);
    }
    root->addWidget(statusStrip);
    // Built after the button bar, because it styles heldMenu and opens the menu from
    // operationsButton.
    buildMenus();
    // Needs statusStrip, so it runs after the strip exists.
    ShowSyncStatus();

    // The clock shows only hours and minutes, so a 10-second tick keeps it at most 10 seconds
    // behind.
    clockTimer = new QTimer(this);
    clockTimer->setInterval(10000);
    connect(clockTimer, &QTimer::timeout, this, &DeskWindow::ClockTick);
    // Started by FormShow 100 ms after the show. It puts back the stored pages width (ignored
    // unless positive) and then builds the pages.
    splitterTimer = new QTimer(this);
    splitterTimer->setSingleShot(true);
    splitterTimer->setInterval(100);
    // A single-shot timer that each start restarts, so a run of splitter moves or table reloads
    // leads to one rebuild of the pages, 100 ms after the last one.
    pagesTimer = new QTimer(this);
    pagesTimer->setSingleShot(true);
    pagesTimer->setInterval(100);
    connect(splitterTimer, &QTimer::timeout, this, [this] {
        const int saved = ReadConfigInt(QStringLiteral("splitter"), -1);
        if (saved > 0) setPagesWidth(saved);
        pagesTimer->start();
    });
    connect(pagesTimer, &QTimer::timeout, this, &DeskWindow::fetchScrollBoxBtns);

    // The working-lines list, opened once; every change refreshes it.
    desk::WorkingLinesModel* lines = session_->linesModel();
    // The first refresh runs before setModel so the model already has its columns when the loops
    // below hide and order them.
    Apply(session_->Refresh());
    linesGrid->setModel(lines);
    // Every refresh of the list keeps the current line (by its ID) when it is still there.
    connect(lines, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (keeping_) return;
        keptLineId_ = CurrentLineId();
        keptRow_ = CurrentLineRow();
        keeping_ = true;
    });
    // Hides every field that is not in kShownLineFields, going by the fields of the first refresh.
    for (int c = 0; c < lines->columnCount(); ++c)
        linesGrid->setColumnHidden(c, !kShownLineFields.contains(lines->record().fieldName(c)));
    for (int i = 0; i < kShownLineFields.size(); ++i) {
        const int c = lines->columnOf(kShownLineFields[i]);
        // Moves visual sections only; the logical column numbers that columnOf returns stay as
        // they are.
        if (c >= 0) linesGrid->horizontalHeader()->moveSection(linesGrid->horizontalHeader()->visualIndex(c), i);
    }
    // The amounts take the width their titles need (and grow with the amounts, ShowTotals); the
    // name takes the rest, so the line's sum stays in view at 1366×768 beside the goods pages.
    for (const QString& field : kShownLineFields)
        if (const int c = lines->columnOf(field); c >= 0)
            linesGrid->setColumnWidth(c, linesGrid->horizontalHeader()->sectionSizeHint(c) + 12);
    // The name column stretches to fill whatever width the fixed amount columns leave.
    if (const int name = lines->columnOf(QStringLiteral("StuffName")); name >= 0)
        linesGrid->horizontalHeader()->setSectionResizeMode(name, QHeaderView::Stretch);
    // A single click shows the line in the entry panel; a double click opens its edit dialog.
    connect(linesGrid, &QTableView::clicked, this, [this] { StuffViewCell(); });
    connect(linesGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) EditCurrentLine();
    });

    // Session signals drive the view: totals, header, entry panel, customer list, tax switch and
    // whether the invoice has lines.
    connect(session_, &desk::DeskSession::viewChanged, this, &DeskWindow::ShowTotals);
    connect(session_, &desk::DeskSession::headerChanged, this, &DeskWindow::ShowHeader);
    connect(session_, &desk::DeskSession::entryChanged, this, &DeskWindow::ShowSelected);
    connect(session_, &desk::DeskSession::customersReloaded, this, &DeskWindow::ShowCustomers);
    connect(session_, &desk::DeskSession::taxSwitchChanged, this, &DeskWindow::ApplyTaxView);
    connect(session_, &desk::DeskSession::linesPresenceChanged, this, &DeskWindow::linesPresenceChanged);
    // An order from a waiter or the web stays readable on the status bar after its toast.
    connect(session_, &desk::DeskSession::orderArrived, this,
            [this](const QString& notice) { statusStrip->showMessage(notice, 60000); });
    // The hook gets the session only after every connection exists, so anything it makes the
    // session emit is shown.
    if (hooks.attach) hooks.attach(*session_);

    auto* keys = new DeskKeysFilter(this);
    keys->handle = [this](QKeyEvent* k) { return handleDeskKey(k); };
    // See DeskKeysFilter: desk keys work wherever the focus is inside this window.
    qApp->installEventFilter(keys);
    // Maximised unless the cashier left it smaller (a fresh installation opens maximised).
    if (ReadConfigBool(QStringLiteral("MainFrm"), true)) OpenMaximised(this);
    // Until here, resizeEvent returns at once and InvoiceDiscountChanged ignores changes, so the
    // construction itself neither writes the window state nor sends a discount.
    building_ = false;
}

DeskWindow::~DeskWindow() = default;

// --- Building ------------------------------------------------------------------------------------

void DeskWindow::buildHeader(QWidget* header) {
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);

    customerGroup = new QGroupBox(QStringLiteral("  اطلاعات مشتری  "), header);
    customerGroup->setObjectName(QStringLiteral("customerGroup"));
    customerBox = new QComboBox(customerGroup);
    customerBox->setObjectName(QStringLiteral("customerBox"));
    TuneCustomerBox(customerBox);
    customerBox->setModel(session_->customersModel());
    // The box shows column 1 of the session's customers model.
    customerBox->setModelColumn(1);
    customerBox->setMinimumWidth(200);
    // The desk's eventFilter gives this box '+' for the customer search and Delete to clear the
    // choice.
    customerBox->installEventFilter(this);
    customerSearchButton = plainButton(QStringLiteral("جستجو"), QStringLiteral("customerSearchButton"), customerGroup);
    customerSearchButton->setToolTip(QStringLiteral("F5"));
    newCustomerButton = plainButton(QStringLiteral("جدید"), QStringLiteral("newCustomerButton"), customerGroup);
    reloadCustomersButton = plainButton(QStringLiteral("بارگزاری"), QStringLiteral("reloadCustomersButton"), customerGroup);
    defaultCustomerButton = plainButton(QStringLiteral("پیش فرض"), QStringLiteral("defaultCustomerButton"), customerGroup);
    mobileEdit = namedEdit(QStringLiteral("mobileEdit"), customerGroup);
    LimitTyping(mobileEdit, 11);  // a stored mobile is shown whole
    mobileEdit->setPlaceholderText(QStringLiteral("تلفن همراه"));
    mobileEdit->installEventFilter(this);
    TakeLatinDigits(mobileEdit);
    KeepEnterMeaning(mobileEdit);  // Enter looks the number up
    mobileFindButton = plainButton(QStringLiteral("یافتن"), QStringLiteral("mobileFindButton"), customerGroup);
    addressEdit = namedEdit(QStringLiteral("addressEdit"), customerGroup);
    addressEdit->setPlaceholderText(QStringLiteral("آدرس"));
    addressEdit->installEventFilter(this);

    // Two buttons a row beside the customer and the mobile: the group fits a 1024-wide screen
    // beside the invoice's.
    auto* cg = new QGridLayout(customerGroup);
    cg->addWidget(customerBox, 0, 0, 1, 2);
    cg->addWidget(customerSearchButton, 0, 2);
    cg->addWidget(newCustomerButton, 0, 3);
    cg->addWidget(mobileEdit, 1, 0);
    cg->addWidget(mobileFindButton, 1, 1);
    cg->addWidget(reloadCustomersButton, 1, 2);
    cg->addWidget(defaultCustomerButton, 1, 3);
    cg->addWidget(addressEdit, 2, 0, 1, 4);
    cg->setColumnStretch(0, 1);
    // Every button in the group is made fingertip sized, and the boxes are given the same height
    // below.
    FitForTouch({customerSearchButton, newCustomerButton, reloadCustomersButton, defaultCustomerButton, mobileFindButton});
    for (QWidget* box : {static_cast<QWidget*>(customerBox), static_cast<QWidget*>(mobileEdit),
                         static_cast<QWidget*>(addressEdit)})
        box->setMinimumHeight(kTouchPixels);

    // A change made by the desk itself (under rendering_) is not sent back. Otherwise the customer
    // of the chosen row goes to the session.
    connect(customerBox, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (!rendering_) Apply(session_->ChooseCustomer(session_->customerIdAt(row)));
    });
    // A reset list makes the box take its first row by itself: that is no choice of the cashier's.
    // The box shows the session's customer again once the list is back (ShowCustomers).
    connect(session_->customersModel(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { rendering_ = true; });
    connect(session_->customersModel(), &QAbstractItemModel::modelReset, this, [this] {
        customerBox->setCurrentIndex(session_->customerRow(session_->header().customerId));
        rendering_ = false;
    });
    // The typed boxes go to the session as they change.
    connect(mobileEdit, &QLineEdit::textChanged, session_, &desk::DeskSession::setMobile);
    connect(addressEdit, &QLineEdit::textChanged, session_, &desk::DeskSession::setAddress);
    connect(customerSearchButton, &QPushButton::clicked, this, &DeskWindow::CustomerSearch);
    // The dialog runs inside the session's Guard, and Apply shows whatever outcome Guard returns.
    connect(newCustomerButton, &QPushButton::clicked, this, [this] {
        Apply(session_->Guard("NewCustomer", [&] {
            BackToDesk back{this};
            NewCustomerDialog dlg(this);
            dlg.exec();
            return desk::DeskOutcome{};
        }));
    });
    // The question comes first; the download runs only on yes and only when a hook is set.
    connect(reloadCustomersButton, &QPushButton::clicked, this, [this] {
        if (ShowMessageBox(QStringLiteral("عملیات بارگزاری مشتریان ممکن است کمی زمان بر باشد، مایل به ادامه می باشید؟"),
                           QStringLiteral("هشدار"), true, true, MsgWarning) &&
            hooks.downloadCustomers)
            hooks.downloadCustomers(reloadCustomersButton);
    });
    connect(defaultCustomerButton, &QPushButton::clicked, this, &DeskWindow::SetDefaultCustomerClick);
    connect(mobileFindButton, &QPushButton::clicked, this, [this] { MobileLookup(true); });

    // The address suggestions float just under the address box, in front of everything.
    addressModel = new QStringListModel(this);
    // A child of the desk window rather than the group, so it can float over the other widgets
    // where PlaceAddressGrid puts it. It stays hidden until there are suggestions.
    addressGrid = new QTableView(this);
    addressGrid->setObjectName(QStringLiteral("addressGrid"));
    addressGrid->setModel(addressModel);
    addressGrid->horizontalHeader()->hide();
    addressGrid->verticalHeader()->hide();
    addressGrid->setColumnWidth(0, 310);
    addressGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    addressGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    addressGrid->installEventFilter(this);
    addressGrid->hide();
    KeepEnterMeaning(addressGrid);  // Enter takes the address
    // A double-clicked suggestion becomes the address and the list closes.
    connect(addressGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        addressEdit->setText(addressModel->data(i).toString());
        HideAddressGrid();
    });

    invoiceGroup = new QGroupBox(QStringLiteral("  اطلاعات فاکتور  "), header);
    invoiceGroup->setObjectName(QStringLiteral("invoiceGroup"));
    buyerNameEdit = namedEdit(QStringLiteral("buyerNameEdit"), invoiceGroup);
    buyerNameEdit->setPlaceholderText(QStringLiteral("نام مشتری"));
    descriptionEdit = namedEdit(QStringLiteral("descriptionEdit"), invoiceGroup);
    descriptionEdit->setPlaceholderText(QStringLiteral("توضیحات"));
    serviceRow = new QWidget(invoiceGroup);
    serviceRow->setObjectName(QStringLiteral("serviceRow"));
    receiptNoEdit = namedEdit(QStringLiteral("receiptNoEdit"), serviceRow);
    // Digits only, 0 to 999999999. Enter in this box opens a saved factor (eventFilter).
    receiptNoEdit->setValidator(new QIntValidator(0, 999999999, receiptNoEdit));
    receiptNoEdit->installEventFilter(this);
    KeepEnterMeaning(receiptNoEdit);  // Enter opens the factor of that receipt number
    tableNoEdit = namedEdit(QStringLiteral("tableNoEdit"), serviceRow);
    guestCountSpin = new QSpinBox(serviceRow);
    guestCountSpin->setObjectName(QStringLiteral("guestCountSpin"));
    // The guest count is 1 to 99.
    guestCountSpin->setRange(1, 99);
    for (QWidget* digits : {static_cast<QWidget*>(receiptNoEdit), static_cast<QWidget*>(tableNoEdit),
                            static_cast<QWidget*>(guestCountSpin)})
        TakeLatinDigits(digits);
    sendTypeCombo = new QComboBox(serviceRow);
    sendTypeCombo->setObjectName(QStringLiteral("sendTypeCombo"));
    // Items are in send-type order: index i stands for send type i + 1, both here and in
    // ShowHeader.
    sendTypeCombo->addItems(desk::SendTypeNames());
    auto* sr = new QHBoxLayout(serviceRow);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->addWidget(new QLabel(QStringLiteral("ش فیش"), serviceRow));
    sr->addWidget(receiptNoEdit);
    sr->addWidget(new QLabel(QStringLiteral("ش میز"), serviceRow));
    sr->addWidget(tableNoEdit);
    sr->addWidget(new QLabel(QStringLiteral("تعداد"), serviceRow));
    sr->addWidget(guestCountSpin);
    sr->addWidget(sendTypeCombo);
    connect(buyerNameEdit, &QLineEdit::textChanged, session_, &desk::DeskSession::setBuyerName);
    connect(descriptionEdit, &QLineEdit::textChanged, session_, &desk::DeskSession::setDescription);
    connect(receiptNoEdit, &QLineEdit::textChanged, session_, &desk::DeskSession::setReceiptNo);
    connect(tableNoEdit, &QLineEdit::textChanged, session_, &desk::DeskSession::setTableNo);
    connect(guestCountSpin, &QSpinBox::valueChanged, session_, &desk::DeskSession::setGuestCount);
    // The combo's index is turned into a send type, 1 for the first item.
    connect(sendTypeCombo, &QComboBox::currentIndexChanged, this, [this](int i) { session_->setSendType(i + 1); });
    // Every box in the service row except the labels gets the touch height.
    for (QWidget* box : serviceRow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QLabel*>(box)) box->setMinimumHeight(kTouchPixels);
    for (QWidget* box : {buyerNameEdit, descriptionEdit}) box->setMinimumHeight(kTouchPixels);
    auto* ig = new QVBoxLayout(invoiceGroup);
    ig->addWidget(buyerNameEdit);
    ig->addWidget(descriptionEdit);
    ig->addWidget(serviceRow);

    // Its text is dropped when the label is narrower than the word (ShowLongTexts).
    logoLabel = new QLabel(header);
    logoLabel->setObjectName(QStringLiteral("logoLabel"));
    logoLabel->setText(QStringLiteral("تولکا"));
    logoLabel->setAlignment(Qt::AlignCenter);
    // The logo takes what the panels leave; on a narrow screen it gives way (ShowLogo).
    logoLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Resizes of this label redo ShowLongTexts.
    logoLabel->installEventFilter(this);
    QFont logoFont = logoLabel->font();
    logoFont.setPointSize(20);
    logoFont.setBold(true);
    logoLabel->setFont(logoFont);

    row->addWidget(customerGroup, 3);
    row->addWidget(invoiceGroup, 3);
    row->addWidget(logoLabel, 1);
}

void DeskWindow::buildEntryStrip(QWidget* strip) {
    auto* g = new QGridLayout(strip);
    g->setContentsMargins(0, 0, 0, 0);
    goodsNameLabel = new QLabel(strip);
    goodsNameLabel->setObjectName(QStringLiteral("goodsNameLabel"));
    // A long name is shortened with an ellipsis rather than widening the desk past the screen.
    goodsNameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Resizes of this label shorten the goods name again (ShowLongTexts), which keeps the full
    // name in the "fullText" property.
    goodsNameLabel->installEventFilter(this);
    partCountLabel = new QLabel(desk::PlainPartLabel(), strip);
    partCountLabel->setObjectName(QStringLiteral("partCountLabel"));
    boxCountLabel = new QLabel(desk::PlainBoxLabel(), strip);
    boxCountLabel->setObjectName(QStringLiteral("boxCountLabel"));
    priceLabel = new QLabel(QStringLiteral("قیمت فروش"), strip);

    barcodeEdit = namedEdit(QStringLiteral("barcodeEdit"), strip);
    barcodeEdit->setPlaceholderText(QStringLiteral("بارکد"));
    barcodeEdit->installEventFilter(this);
    KeepEnterMeaning(barcodeEdit);
    goodsSearchButton = plainButton(QStringLiteral("جستجو"), QStringLiteral("goodsSearchButton"), strip);
    goodsSearchButton->setToolTip(QStringLiteral("F3"));
    reloadGoodsButton = plainButton(QStringLiteral("بارگزاری"), QStringLiteral("reloadGoodsButton"), strip);
    countEdit = namedEdit(QStringLiteral("countEdit"), strip);
    // Counts from -99999999 to 99999999 with up to three decimals, so negative counts pass. The C
    // locale makes the decimal point '.' whatever the system language, and standard notation
    // refuses exponents.
    auto* countValidator = new QDoubleValidator(-99999999, 99999999, 3, countEdit);
    countValidator->setNotation(QDoubleValidator::StandardNotation);
    countValidator->setLocale(QLocale::c());
    countEdit->setValidator(countValidator);
    countEdit->installEventFilter(this);
    KeepEnterMeaning(countEdit);
    boxCountEdit = namedEdit(QStringLiteral("boxCountEdit"), strip);
    // Whole boxes, 0 to 999999. ShowSelected disables this box for goods without a count in a box.
    boxCountEdit->setValidator(new QIntValidator(0, 999999, boxCountEdit));
    boxCountEdit->installEventFilter(this);
    KeepEnterMeaning(boxCountEdit);
    // The price box is a money box, read with value() in ReadPanel.
    priceEdit = new MoneyEdit(strip);
    priceEdit->setObjectName(QStringLiteral("priceEdit"));
    priceEdit->installEventFilter(this);
    KeepEnterMeaning(priceEdit);
    // Codes and counts typed on a Persian layout (the price box is a money box: it takes them).
    for (QLineEdit* digits : {barcodeEdit, countEdit, boxCountEdit}) TakeLatinDigits(digits);
    addButton = plainButton(QStringLiteral("افزودن"), QStringLiteral("addButton"), strip);
    // Enter in the count, box and price boxes adds the line (eventFilter); Ctrl+Enter adds it from
    // anywhere (handleDeskKey).
    addButton->setToolTip(QStringLiteral("Enter"));
    deleteButton = plainButton(QStringLiteral("حذف"), QStringLiteral("deleteButton"), strip);
    deleteButton->setToolTip(QStringLiteral("Del"));
    // A line is edited by a tap too (a double tap is no touch gesture): select it, then this.
    editLineButton = plainButton(QStringLiteral("ویرایش"), QStringLiteral("editLineButton"), strip);
    // Enter on a focused grid row opens the same editor (eventFilter).
    editLineButton->setToolTip(QStringLiteral("Enter"));
    FitForTouch({goodsSearchButton, reloadGoodsButton, addButton, deleteButton, editLineButton});
    for (QWidget* box : {static_cast<QWidget*>(barcodeEdit), static_cast<QWidget*>(countEdit),
                         static_cast<QWidget*>(boxCountEdit), static_cast<QWidget*>(priceEdit)}) {
        box->setMinimumHeight(kTouchPixels);
        box->setMinimumWidth(60);
    }
    barcodeEdit->setMinimumWidth(140);

    // Two rows: titles above their boxes and the goods name over the barcode and its buttons. The
    // barcode column stretches three times as much as each of the count, box and price columns.
    g->addWidget(goodsNameLabel, 0, 0, 1, 3);
    g->addWidget(partCountLabel, 0, 3);
    g->addWidget(boxCountLabel, 0, 4);
    g->addWidget(priceLabel, 0, 5);
    g->addWidget(barcodeEdit, 1, 0);
    g->addWidget(goodsSearchButton, 1, 1);
    g->addWidget(reloadGoodsButton, 1, 2);
    g->addWidget(countEdit, 1, 3);
    g->addWidget(boxCountEdit, 1, 4);
    g->addWidget(priceEdit, 1, 5);
    g->addWidget(addButton, 1, 6);
    g->addWidget(deleteButton, 1, 7);
    g->addWidget(editLineButton, 1, 8);
    g->setColumnStretch(0, 3);
    for (int c = 3; c <= 5; ++c) g->setColumnStretch(c, 1);

    connect(goodsSearchButton, &QPushButton::clicked, this, &DeskWindow::GoodsSearch);
    connect(reloadGoodsButton, &QPushButton::clicked, this, [this] {
        if (ShowMessageBox(QStringLiteral("عملیات بارگزاری کالاها ممکن است کمی زمان بر باشد، مایل به ادامه می باشید؟"),
                           QStringLiteral("هشدار"), true, true, MsgWarning) &&
            hooks.downloadGoods)
            hooks.downloadGoods(reloadGoodsButton);
    });
    connect(addButton, &QPushButton::clicked, this, &DeskWindow::AddSelected);
    connect(deleteButton, &QPushButton::clicked, this, &DeskWindow::DeleteCurrentLine);
    connect(editLineButton, &QPushButton::clicked, this, &DeskWindow::EditCurrentLine);
}

void DeskWindow::buildMiddle() {
    linesGroup = new QGroupBox(QStringLiteral("تعداد ردیف: 0"), this);
    linesGroup->setObjectName(QStringLiteral("linesGroup"));
    linesGrid = new QTableView(linesGroup);
    linesGrid->setObjectName(QStringLiteral("linesGrid"));
    SetStoredName(linesGrid, QStringLiteral("LinesGrid"));  // GridSettings.ini keeps its layout under this name
    linesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    linesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lines are never edited in the grid; changes go through LineEditDialog and the session.
    linesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    linesGrid->setAlternatingRowColors(true);
    // By pixels: the line just scanned stays whole in view when the grid's height settles later.
    linesGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    linesGrid->verticalHeader()->hide();
    linesGrid->horizontalHeader()->setSectionsMovable(true);
    linesGrid->horizontalHeader()->setSectionsClickable(true);
    QPalette pal = linesGrid->palette();
    // Plain rows take the window's colour; the alternating and selected rows take the colours
    // above.
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    pal.setColor(QPalette::AlternateBase, kRowEven);
    pal.setColor(QPalette::Highlight, kRowSelected);
    pal.setColor(QPalette::HighlightedText, kGridText);
    pal.setColor(QPalette::Text, kGridText);
    linesGrid->setPalette(pal);
    // A right click offers the column chooser.
    linesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    PlaceAmountSigns(linesGrid);
    WidenScrollBars(linesGrid);
    // The desk's eventFilter gives this grid Delete, Enter, Escape and Up/Down release.
    linesGrid->installEventFilter(this);
    KeepEnterMeaning(linesGrid);
    connect(linesGrid, &QWidget::customContextMenuRequested, this, [this] { ShowColumnMenu(linesGrid, linesGrid); });
    // A title click goes to the session with the column's field and the current line
    // (TitleClicked).
    connect(linesGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, &DeskWindow::TitleClicked);

    groupPages = new GoodsPages(linesGroup);
    // A tap on a goods button picks those goods by ID.
    groupPages->onGoodsPressed = [this](qint64 id) { FastFoodBtnClick(id); };

    linesSplitter = new QSplitter(Qt::Horizontal, linesGroup);
    linesSplitter->setObjectName(QStringLiteral("linesSplitter"));
    linesSplitter->setChildrenCollapsible(false);
    // The pages stand at the right. Laid out left to right (a right-to-left splitter places its
    // children a pixel past its right edge); the grid and the pages stay right to left.
    linesSplitter->setLayoutDirection(Qt::LeftToRight);
    linesSplitter->addWidget(linesGrid);
    linesSplitter->addWidget(groupPages);
    linesGrid->setLayoutDirection(Qt::RightToLeft);
    groupPages->setLayoutDirection(Qt::RightToLeft);
    // The grid takes any growth; the pages keep the width setPagesWidth gives them.
    linesSplitter->setStretchFactor(0, 1);
    // A drag stores the pages' width, which splitterTimer reads back on the next show, and
    // rebuilds the pages for the new width.
    connect(linesSplitter, &QSplitter::splitterMoved, this, [this] {
        WriteConfigValue(ConfigIniPath(), QStringLiteral("splitter"), QString::number(groupPages->width()));
        pagesTimer->start();
    });
    auto* l = new QVBoxLayout(linesGroup);
    l->addWidget(linesSplitter);
}

void DeskWindow::buildTotals() {
    totalsPanel = new QWidget(this);
    totalsPanel->setObjectName(QStringLiteral("totalsPanel"));
    // The panel has no layout: LayoutCards places the cards by hand on every resize (eventFilter).
    totalsPanel->setFixedHeight(86);
    totalsPanel->installEventFilter(this);

    auto card = [this](const QString& name, const QColor& fill, const QColor& border) {
        auto* c = new RoundedCard(totalsPanel);
        c->setObjectName(name);
        c->setColor(fill);
        c->setBorderColor(border);
        c->setBorderWidth(2.0f);
        c->setRadius(16.0f);
        return c;
    };
    // Read-only and unfocusable, so Tab and Enter-as-Tab pass them by.
    auto amountBox = [](const QString& name, QWidget* parent) {
        auto* e = new QLineEdit(QStringLiteral("0"), parent);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setAlignment(Qt::AlignCenter);
        e->setFrame(false);
        QFont f = e->font();
        f.setPointSize(14);
        f.setBold(true);
        e->setFont(f);
        return e;
    };
    // Row 0 holds the icon, title and extra button, and row 1 holds the amount across three
    // columns with the currency label after it. Every card's currency label is collected for
    // FormShow.
    auto fill = [this](RoundedCard* c, QWidget* title, QWidget* icon, QLineEdit* amount, QWidget* extra) {
        auto* l = new QGridLayout(c);
        l->setContentsMargins(10, 6, 10, 6);
        if (icon) l->addWidget(icon, 0, 0);
        l->addWidget(title, 0, 1);
        if (extra) l->addWidget(extra, 0, 2);
        l->addWidget(amount, 1, 0, 1, 3);
        auto* currency = new QLabel(c);
        l->addWidget(currency, 1, 3);
        currencyLabels.append(currency);
        // Transparent, so the card's rounded fill shows through the amount.
        amount->setStyleSheet(QStringLiteral("background: transparent"));
    };

    payableCard = card(QStringLiteral("payableCard"), QColor(0xDC, 0xF2, 0xE8), QColor(0xCE, 0xE7, 0xDE));
    taxCard = card(QStringLiteral("taxCard"), QColor(0xDE, 0xEB, 0xF9), QColor(0xD7, 0xE2, 0xF1));
    lineDiscountCard = card(QStringLiteral("lineDiscountCard"), QColor(0xDC, 0xF2, 0xE8), QColor(0xCE, 0xE7, 0xDE));
    invoiceDiscountCard = card(QStringLiteral("invoiceDiscountCard"), QColor(0xEA, 0xEE, 0xF4), QColor(0xDA, 0xDF, 0xE6));

    payableEdit = amountBox(QStringLiteral("payableEdit"), payableCard);
    fill(payableCard, new QLabel(QStringLiteral("قابل پرداخت"), payableCard), nullptr, payableEdit, nullptr);

    taxEdit = amountBox(QStringLiteral("taxEdit"), taxCard);
    // The title and strike-out are replaced by ApplyTaxView. A click on the title, like a click on
    // the icon, switches the tax.
    taxTitle = new QLabel(QStringLiteral("ارزش افزوده (0%)"), taxCard);
    taxTitle->setObjectName(QStringLiteral("taxTitle"));
    taxTitle->installEventFilter(this);
    taxTitle->setCursor(Qt::PointingHandCursor);
    taxIcon = new QToolButton(taxCard);
    taxIcon->setObjectName(QStringLiteral("taxIcon"));
    taxIcon->setText(QStringLiteral("٪"));
    taxIcon->setAutoRaise(true);
    taxIcon->setFocusPolicy(Qt::NoFocus);
    connect(taxIcon, &QToolButton::clicked, this, &DeskWindow::TaxSwitchClick);
    fill(taxCard, taxTitle, taxIcon, taxEdit, nullptr);

    lineDiscountEdit = amountBox(QStringLiteral("lineDiscountEdit"), lineDiscountCard);
    fill(lineDiscountCard, new QLabel(QStringLiteral("تخفیف ردیف"), lineDiscountCard), nullptr, lineDiscountEdit, nullptr);

    invoiceDiscountEdit = new MoneyEdit(invoiceDiscountCard);
    invoiceDiscountEdit->setObjectName(QStringLiteral("invoiceDiscountEdit"));
    // The discount box refuses negative values and shows the invoice-discount message when one is
    // entered.
    invoiceDiscountEdit->refuseNegative(sales::InvoiceDiscountInvalid(), 1);
    invoiceDiscountEdit->setValue(0);
    {
        QFont f = invoiceDiscountEdit->font();
        f.setPointSize(14);
        f.setBold(true);
        invoiceDiscountEdit->setFont(f);
    }
    invoiceDiscountTitle = new QLabel(QStringLiteral("تخفیف فاکتور"), invoiceDiscountCard);
    invoiceDiscountTitle->setObjectName(QStringLiteral("invoiceDiscountTitle"));
    // A click on this title asks for a discount percent, as the % button does (eventFilter).
    invoiceDiscountTitle->installEventFilter(this);
    invoiceDiscountTitle->setCursor(Qt::PointingHandCursor);
    percentIcon = new QToolButton(invoiceDiscountCard);
    percentIcon->setObjectName(QStringLiteral("percentIcon"));
    percentIcon->setText(QStringLiteral("%"));
    percentIcon->setAutoRaise(true);
    percentIcon->setFocusPolicy(Qt::NoFocus);
    trimIcon = new QToolButton(invoiceDiscountCard);
    trimIcon->setObjectName(QStringLiteral("trimIcon"));
    trimIcon->setText(QStringLiteral("000"));
    trimIcon->setAutoRaise(true);
    trimIcon->setFocusPolicy(Qt::NoFocus);
    connect(percentIcon, &QToolButton::clicked, this, &DeskWindow::PercentConversion);
    connect(trimIcon, &QToolButton::clicked, this, &DeskWindow::ThousandsTrimClick);
    fill(invoiceDiscountCard, invoiceDiscountTitle, percentIcon, invoiceDiscountEdit, trimIcon);
    FitForTouch({taxIcon, percentIcon, trimIcon});
    // Every edit goes to the session (InvoiceDiscountChanged). The desk's own setValue calls run
    // under rendering_, so they are not sent back.
    connect(invoiceDiscountEdit, &QLineEdit::textChanged, this, &DeskWindow::InvoiceDiscountChanged);
}

void DeskWindow::buildButtonBar(QWidget* bar) {
    auto* l = new QHBoxLayout(bar);
    l->setContentsMargins(0, 0, 0, 0);
    saveButton = plainButton(QStringLiteral("(F12) ذخیره"), QStringLiteral("saveButton"), bar);
    // Stays disabled until ShowTotals sees at least one line.
    saveButton->setEnabled(false);
    factorsButton = plainButton(QStringLiteral("(F7) فاکتورها"), QStringLiteral("factorsButton"), bar);
    newButton = plainButton(QStringLiteral("(Ins) جدید"), QStringLiteral("newButton"), bar);
    holdButton = new QToolButton(bar);
    holdButton->setObjectName(QStringLiteral("holdButton"));
    holdButton->setText(QStringLiteral("(F11) ذخیره موقت"));
    // Clicking the main part holds or deletes the invoice (HoldOrDelete). The arrow opens the held
    // invoices, which are listed each time the menu is about to show.
    holdButton->setPopupMode(QToolButton::MenuButtonPopup);
    heldMenu = new QMenu(holdButton);
    holdButton->setMenu(heldMenu);
    operationsButton = plainButton(QStringLiteral("عملیات"), QStringLiteral("operationsButton"), bar);
    busyIndicator = new QProgressBar(bar);
    busyIndicator->setObjectName(QStringLiteral("busyIndicator"));
    // A 0–0 range makes the bar an endless busy animation, shown only while SetBusy(true) holds.
    busyIndicator->setRange(0, 0);
    busyIndicator->setMaximumWidth(120);
    busyIndicator->hide();
    FitForTouch({saveButton, factorsButton, newButton, holdButton, operationsButton});
    for (QWidget* b : {static_cast<QWidget*>(saveButton), static_cast<QWidget*>(factorsButton),
                       static_cast<QWidget*>(newButton), static_cast<QWidget*>(holdButton),
                       static_cast<QWidget*>(operationsButton)})
        b->setMinimumWidth(110);
    // The drop-down part of the hold button is a fingertip wide too.
    holdButton->setStyleSheet(QStringLiteral("QToolButton::menu-button { width: %1px; }").arg(kTouchPixels - 8));
    l->addWidget(saveButton);
    l->addWidget(factorsButton);
    l->addWidget(newButton);
    l->addWidget(holdButton);
    l->addWidget(operationsButton);
    l->addStretch(1);
    l->addWidget(busyIndicator);  // at the far left

    connect(saveButton, &QPushButton::clicked, this, &DeskWindow::SettleAndSave);
    connect(factorsButton, &QPushButton::clicked, this, &DeskWindow::RunRecentFactors);
    connect(newButton, &QPushButton::clicked, this, &DeskWindow::NewInvoice);
    heldMenu->setObjectName(QStringLiteral("heldMenu"));
    // Its Show event places it above the hold button (PlaceHeldMenu).
    heldMenu->installEventFilter(this);
    connect(holdButton, &QToolButton::clicked, this, &DeskWindow::HoldOrDelete);
    connect(heldMenu, &QMenu::aboutToShow, this, &DeskWindow::FillHeldMenu);
}

void DeskWindow::buildMenus() {
    operationsMenu = new QMenu(this);
    operationsMenu->setObjectName(QStringLiteral("operationsMenu"));
    recentFactorsAction = operationsMenu->addAction(QStringLiteral("جستجوی فاکتور"));
    recentFactorsAction->setShortcut(QKeySequence(Qt::Key_F7));
    recentFactorsAction->setShortcutContext(Qt::WidgetShortcut);  // the desk's own key handling runs F7
    workingHoursAction = operationsMenu->addAction(QStringLiteral("تنظیم پایان ساعت کاری"));
    // The day's report and its closing; F9 works wherever the focus is on the desk.
    QAction* dayReport = operationsMenu->addAction(QStringLiteral("گزارش روز"));
    dayReport->setObjectName(QStringLiteral("dayReportAction"));
    dayReport->setShortcut(QKeySequence(Qt::Key_F9));
    // Added to the window as well as the menu, so its F9 shortcut works with the menu closed. F9
    // is not among the keys DeskKeysFilter takes.
    addAction(dayReport);
    connect(dayReport, &QAction::triggered, this, [this] {
        if (hooks.dayReport) hooks.dayReport(this);
    });
    operationsMenu->addSeparator();
    printMenu = operationsMenu->addMenu(QStringLiteral("چاپ"));
    designMenu = operationsMenu->addMenu(QStringLiteral("طراحی"));
    operationsMenu->addSeparator();
    printSettingsAction = operationsMenu->addAction(QStringLiteral("تنظیمات چاپ"));
    printAfterSaveAction = operationsMenu->addAction(QStringLiteral("چاپ بعد از ذخیره / ویرایش"));
    printAfterSaveAction->setObjectName(QStringLiteral("printAfterSaveAction"));
    printAfterSaveAction->setCheckable(true);
    // The check is set from the setting before toggled is connected, so this first value is not
    // sent to the session.
    printAfterSaveAction->setChecked(Settings().snapshot().PrintCheck != 0);

    connect(recentFactorsAction, &QAction::triggered, this, &DeskWindow::RunRecentFactors);
    connect(workingHoursAction, &QAction::triggered, this, [this] {
        if (hooks.workingHours) hooks.workingHours(this);
    });
    connect(printSettingsAction, &QAction::triggered, this, [this] {
        if (hooks.printSettings) hooks.printSettings(this);
    });
    printMenu->setObjectName(QStringLiteral("printMenu"));
    designMenu->setObjectName(QStringLiteral("designMenu"));
    // The print and design sub-menus are made again on every opening (FillOperationsMenu).
    connect(operationsMenu, &QMenu::aboutToShow, this, &DeskWindow::FillOperationsMenu);
    connect(printAfterSaveAction, &QAction::toggled, this, [this](bool on) { Apply(session_->SetPrintAfterSave(on)); });
    // The menu opens just above its button, its right edge on the button's (a tap leaves no
    // pointer to open it at).
    operationsMenu->installEventFilter(this);
    // Items a fingertip high, in this menu, its sub-menus and the held invoices' list.
    const QString touchItems = QStringLiteral("QMenu::item { padding: %1px 28px %1px 28px; }").arg((kTouchPixels - 16) / 2);
    for (QMenu* m : {operationsMenu, printMenu, designMenu, heldMenu}) m->setStyleSheet(touchItems);
    connect(operationsButton, &QPushButton::clicked, this, [this] {
        operationsMenu->popup(operationsButton->mapToGlobal(QPoint(0, 0)));  // placed once filled (PlaceMenuOver)
    });
}

// --- Lifecycle -------------------------------------------------------------------------------------

void DeskWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, as when the desk is restored from
    // minimised; FormShow runs only when the program shows the window.
    if (!e->spontaneous()) FormShow();
}

void DeskWindow::FormShow() {
    platform::ActivatePersianKeyboard();
    const SettingsValues s = Settings().snapshot();
    // Prefers the data module's live ID and falls back to the stored setting when there is no data
    // module.
    const qint64 tolkaId = DataModuleInstance() ? DataModuleInstance()->tolkaId.load() : s.tolkaId;
    statusPanels[3]->setText(QStringLiteral("تولکا آیدی: ") + QString::number(tolkaId));
    statusPanels[2]->setText(QStringLiteral("کاربر: ") + (s.UserNameFamily.isEmpty() ? s.AccountUser : s.UserNameFamily));
    statusPanels[1]->setText(s.ShopName);
    ClockTick();
    LayoutCards();
    clockTimer->start();
    // With VeskTyp 0, the service row (receipt, table, guests, send type) and the goods pages are
    // shown; otherwise both are hidden.
    const bool shop = s.VeskTyp == 0;
    serviceRow->setVisible(shop);
    for (QLabel* l : currencyLabels) l->setText(s.CurrencyName);
    // The stored layout is loaded after the constructor's default columns, so the cashier's own
    // layout wins.
    LoadGridLayout(linesGrid);
    // A first width from the grid's needs. The stored splitter width replaces it 100 ms later,
    // when splitterTimer fires.
    setPagesWidth(defaultPagesWidth());
    Apply(session_->Show());
    if (hooks.openCardReaders) hooks.openCardReaders(*session_);
    groupPages->setVisible(shop);
    ApplyTaxView();
    if (shop) splitterTimer->start();
    // A web draft handed over while the desk was closed becomes the invoice.
    const desk::DeskOutcome draft = session_->LoadWebDraft();
    // An Ignored outcome means there was no draft, and nothing is applied.
    if (draft.kind != desk::DeskOutcome::Ignored) Apply(draft);
    // From now on, reloads of the goods tables rebuild the pages (ShowSyncStatus).
    firstShowDone_ = true;
}

void DeskWindow::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    // Each time the desk becomes active again, for example after a dialog, the keyboard is
    // switched back to Persian.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) platform::ActivatePersianKeyboard();
}

void DeskWindow::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Resizes during construction are skipped. Afterwards each resize recomputes the pages width,
    // places the cards and stores whether the window is maximised.
    if (building_) return;
    setPagesWidth(defaultPagesWidth());
    LayoutCards();
    writeWindowState();
}

void DeskWindow::writeWindowState() {
    // Written on every resize, so the stored state follows the window's last size.
    WriteConfigValue(ConfigIniPath(), QStringLiteral("MainFrm"),
                     isMaximized() ? QStringLiteral("-1") : QStringLiteral("0"));
}

void DeskWindow::closeEvent(QCloseEvent* e) {
    // A no keeps the desk open, and nothing below runs.
    if (!ShowMessageBox(QStringLiteral("مایل به خروج از برنامه می باشید؟"), QStringLiteral("خروج"), true, true,
                        MsgWarning)) {
        e->ignore();
        return;
    }
    clockTimer->stop();
    // The grid's layout is stored only on a confirmed close.
    SaveGridLayout(linesGrid);
    HideAddressGrid();
    QDialog::closeEvent(e);
}

void DeskWindow::keyPressEvent(QKeyEvent* e) {
    // Escape has no meaning on the desk itself; leaving is by the close box and its question.
    if (e->key() == Qt::Key_Escape) return;
    // Every other key keeps QDialog's handling.
    QDialog::keyPressEvent(e);
}

// The Jalali date followed by the first five characters of the time text.
void DeskWindow::ClockTick() { statusPanels[0]->setText(TodayJalali() + QLatin1Char(' ') + NowTimeText().left(5)); }

// Cards hidden explicitly get no slot, and the visible ones share the panel's width through
// SplitButtonRow at full height. isHidden is used because it holds before the window is shown,
// when isVisible would be false for every card.
void DeskWindow::LayoutCards() {
    QWidget* cards[] = {payableCard, taxCard, lineDiscountCard, invoiceDiscountCard};
    QList<QWidget*> visible;
    for (QWidget* c : cards)
        if (!c->isHidden()) visible.append(c);
    const auto slots_ = SplitButtonRow(totalsPanel->width(), static_cast<int>(visible.size()));
    for (int i = 0; i < visible.size(); ++i)
        visible[i]->setGeometry(slots_[i].x, 0, slots_[i].width, totalsPanel->height());
}

// The pages width is found from how much the grid needs: every visible column except the name, 220
// pixels for the name, both frame edges, the vertical scroll bar and the splitter handle.
// GoodsPagesWidth then weighs this against the splitter's width.
int DeskWindow::defaultPagesWidth() const {
    // The grid wants its amounts whole and a name column a cashier reads; the pages take the rest.
    constexpr int kNameColumn = 220;
    const desk::WorkingLinesModel* lines = session_->linesModel();
    int wants = kNameColumn + 2 * linesGrid->frameWidth() + linesGrid->verticalScrollBar()->sizeHint().width() +
                linesSplitter->handleWidth();
    for (int c = 0; c < lines->columnCount(); ++c)
        if (!linesGrid->isColumnHidden(c) && c != lines->columnOf(QStringLiteral("StuffName")))
            wants += linesGrid->columnWidth(c);
    return desk::GoodsPagesWidth(linesSplitter->width(), wants);
}

// Before the splitter has a width, nothing happens. Otherwise the pages get w, clamped to the
// splitter, and the grid gets the rest minus the handle. For example, total 1000, w 300 and handle
// 5 give the grid 695 and the pages 300.
void DeskWindow::setPagesWidth(int w) {
    const int total = linesSplitter->width();
    if (total <= 0) return;
    w = std::clamp(w, 0, total);
    linesSplitter->setSizes({std::max(0, total - w - linesSplitter->handleWidth()), w});
}

// The whole desk is disabled while busy. SettleAndSave and HoldOrDelete check isEnabled, so keys
// reaching them meanwhile do nothing.
void DeskWindow::SetBusy(bool busy) {
    busyIndicator->setVisible(busy);
    setEnabled(!busy);
}

// --- Showing the session -----------------------------------------------------------------------------

void DeskWindow::Apply(const desk::DeskOutcome& outcome) {
    // A lastLine outcome selects the newest line, the last row of the list.
    if (outcome.lastLine) SelectLineRow(session_->linesModel()->rowCount() - 1);
    QWidget* target = nullptr;
    switch (outcome.focus) {
    case desk::DeskFocus::None: break;
    case desk::DeskFocus::Barcode: target = barcodeEdit; break;
    case desk::DeskFocus::Customer: target = customerBox; break;
    case desk::DeskFocus::GoodsSearch: target = goodsSearchButton; break;
    case desk::DeskFocus::Count: target = countEdit; break;
    case desk::DeskFocus::BoxCount: target = boxCountEdit; break;
    case desk::DeskFocus::Price: target = priceEdit; break;
    case desk::DeskFocus::Lines: target = linesGrid; break;
    case desk::DeskFocus::Mobile: target = mobileEdit; break;
    case desk::DeskFocus::InvoiceDiscount: target = invoiceDiscountEdit; break;
    }
    // With no focus named, the focus stays where it is.
    if (!target) return;
    target->setFocus();
    // The text is selected, so the next typing or scan replaces it.
    if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->selectAll();
}

void DeskWindow::ShowHeader() {
    const desk::InvoiceHeader& h = session_->header();
    // Guarded so that setting the box does not send the customer back to the session.
    rendering_ = true;
    customerBox->setCurrentIndex(session_->customerRow(h.customerId));
    rendering_ = false;
    // Each box takes the session's text only when it differs, so a typed box keeps its caret.
    auto put = [](QLineEdit* e, const QString& t) {
        if (e->text() != t) e->setText(t);
    };
    put(mobileEdit, h.mobile);
    put(addressEdit, h.address);
    put(buyerNameEdit, h.buyerName);
    put(descriptionEdit, h.description);
    put(receiptNoEdit, h.receiptNo);
    put(tableNoEdit, h.tableNo);
    receiptNoEdit->setEnabled(h.receiptNoEditable);
    guestCountSpin->setValue(h.guestCount);
    sendTypeCombo->setCurrentIndex(h.sendType - 1);
    addressModel->setStringList(session_->addresses());
    saveButton->setText(session_->saveCaption());
    setWindowTitle(session_->caption());
    holdButton->setText(session_->holdCaption());
}

void DeskWindow::ShowTotals() {
    // Puts back the line kept before a reset, first by its ID and otherwise by its old row,
    // clamped to the list. For example, if kept row 5 is gone and five rows remain, row 4 is
    // selected. An empty list gives -1, which selects nothing.
    if (keeping_) {
        keeping_ = false;
        desk::WorkingLinesModel* lines = session_->linesModel();
        int row = -1;
        for (int r = 0; r < lines->rowCount() && row < 0; ++r)
            if (lines->lineIdAt(r) == keptLineId_) row = r;
        if (row < 0 && lines->rowCount() > 0) row = std::clamp(keptRow_, 0, lines->rowCount() - 1);
        SelectLineRow(row);
    }
    // Amount columns grow with their values, as the constructor's comment on their widths says.
    WidenColumnsToContent(linesGrid);
    const desk::DeskTotals& t = session_->totals();
    payableEdit->setText(AmountText(session_->payable()));
    lineDiscountEdit->setText(AmountText(t.lineDiscountTotal));
    taxEdit->setText(AmountText(t.DeskTaxTotal));
    linesGroup->setTitle(QStringLiteral("تعداد ردیف: ") + QString::number(t.lineCount));
    // Saving needs at least one line.
    saveButton->setEnabled(t.lineCount > 0);
    holdButton->setProperty("linesPresent", t.lineCount > 0 ? 1 : 0);
    // The box is set only when its value differs, under rendering_, so the change does not come
    // back through InvoiceDiscountChanged.
    if (invoiceDiscountEdit->value() != session_->invoiceDiscount()) {
        rendering_ = true;
        invoiceDiscountEdit->setValue(session_->invoiceDiscount());
        rendering_ = false;
    }
    ApplyTaxView();
}

void DeskWindow::ShowCustomers() {
    rendering_ = true;
    // The display column is set again, in case the reloaded model dropped it.
    customerBox->setModelColumn(1);
    customerBox->setCurrentIndex(session_->customerRow(session_->header().customerId));
    rendering_ = false;
}

void DeskWindow::ApplyTaxView() {
    const desk::TaxSwitchView& tax = session_->tax();
    taxTitle->setText(tax.label);
    QFont f = taxTitle->font();
    f.setStrikeOut(tax.struckOut);
    taxTitle->setFont(f);
}

// --- Invoice -----------------------------------------------------------------------------------------

void DeskWindow::ClearForm() {
    // The barcode box is cleared here; the session clears the rest.
    barcodeEdit->clear();
    Apply(session_->Clear());
}

void DeskWindow::RefreshLines(bool toLast) {
    Apply(session_->Refresh());
    // With toLast, the newest line is selected after the refresh.
    if (toLast) SelectLineRow(session_->linesModel()->rowCount() - 1);
}

void DeskWindow::SelectLineRow(int row) {
    // A row of -1 (no line) leaves the selection as it is.
    if (row < 0) return;
    desk::WorkingLinesModel* lines = session_->linesModel();
    int column = 0;
    while (column < lines->columnCount() && linesGrid->isColumnHidden(column)) ++column;
    linesGrid->setCurrentIndex(lines->index(row, column));
    // Inside a refresh the grid has not laid its rows out yet: bring the line into view once it has.
    QTimer::singleShot(0, linesGrid, [grid = linesGrid] {
        if (grid->currentIndex().isValid()) grid->scrollTo(grid->currentIndex());
    });
}

int DeskWindow::CurrentLineRow() const {
    const QModelIndex i = linesGrid->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// 0 when no line is current, because lineIdAt gives 0 outside the list.
qint64 DeskWindow::CurrentLineId() const { return session_->linesModel()->lineIdAt(CurrentLineRow()); }

void DeskWindow::InvoiceDiscountChanged() {
    // Ignored while building and while the desk sets the box itself.
    if (building_ || rendering_) return;
    const desk::DeskOutcome out = session_->SetDiscount(invoiceDiscountEdit->value());
    if (out.kind == desk::DeskOutcome::Refused) {
        // The box shows the discount that stands.
        rendering_ = true;
        invoiceDiscountEdit->setValue(session_->invoiceDiscount());
        rendering_ = false;
    }
    Apply(out);
}

void DeskWindow::PercentConversion() {
    if (!session_->PercentConversionOffered()) return;
    BackToDesk back{this};
    bool ok = false;
    const QString answer =
        AskText(this, QStringLiteral("تبدیل درصد تخفیف"), QStringLiteral("لطفا درصد تخفیف را وارد نمایید"), &ok);
    // A cancelled question changes nothing.
    if (!ok) return;
    Apply(session_->DiscountFromPercent(answer));
}

void DeskWindow::ThousandsTrimClick() { Apply(session_->ThousandsTrim()); }

void DeskWindow::TaxSwitchClick() { Apply(session_->ToggleTax()); }

void DeskWindow::SettleAndSave() {
    // Nothing happens while the desk is busy or when no settlement hook is set.
    if (!isEnabled() || !hooks.settle) return;
    const desk::SettlementInput input = session_->Settlement();
    // A refusal from the session shows its toast for its given seconds and moves the focus the
    // refusal names; no dialog opens.
    if (input.refusal) {
        ShowMyToast(static_cast<quint8>(input.refusal->seconds), input.refusal->text);
        Apply({desk::DeskOutcome::Refused, input.refusalFocus, input.refusal->text});
        return;
    }
    std::optional<sales::SettlementState> split;
    const desk::DeskOutcome dialog = session_->Guard("Settlement", [&] {
        BackToDesk back{this};  // the next scan must reach the desk again
        split = hooks.settle(this, *session_, input);
        return desk::DeskOutcome{};
    });
    // No split means the settlement dialog was left without one, or Guard did not finish; nothing
    // is saved.
    if (!dialog.done() || !split) return;
    SetBusy(true);
    sales::SavedFactor saved;
    const desk::DeskOutcome out = session_->Save(*split, sales::SaleClock::Now(), &saved);
    SetBusy(false);
    // Only a done save clears the barcode box for the next invoice.
    if (out.done()) barcodeEdit->clear();
    // The desk was disabled meanwhile (and an error box may have been up): the keyboard comes back
    // to the box the outcome names.
    activateWindow();
    Apply(out);
    // Printing follows a done save only when the save gave a factor ID, the print-after-save
    // setting is on at this moment and a print hook exists.
    if (out.done() && saved.id != 0 && Settings().snapshot().PrintCheck != 0 && hooks.printFactor)
        Apply(session_->Guard("PrintFactor", [&] {
            hooks.printFactor(saved.id, 0);
            return desk::DeskOutcome{};
        }));
}

// --- Held invoices -----------------------------------------------------------------------------------

void DeskWindow::HoldOrDelete() {
    if (!isEnabled()) return;
    const desk::DeskOutcome out = session_->HoldOrDelete();
    // A done hold clears the barcode box, as a save does.
    if (out.done()) barcodeEdit->clear();
    Apply(out);
}

void DeskWindow::FillHeldMenu() {
    // The list is made again each time the menu is about to show, so it reflects the held invoices
    // as they stand.
    heldMenu->clear();
    for (const desk::HeldInvoiceItem& item : session_->HeldInvoices()) {
        QAction* a = heldMenu->addAction(item.label);
        a->setCheckable(item.ticked);
        a->setChecked(item.ticked);
        a->setData(item.id);
        // The item with ID 0 only fills an empty list, so it gets no action.
        if (item.id == 0) continue;  // the empty-list item does nothing
        const qint64 id = item.id;
        connect(a, &QAction::triggered, this, [this, id] {
            const desk::DeskOutcome out = session_->ResumeHeld(id);
            if (out.done()) barcodeEdit->clear();
            Apply(out);
        });
    }
}

void DeskWindow::PlaceHeldMenu() {
    // The drop-down opens upward, its right edge on the button's (the desk is right to left).
    PlaceMenuOver(heldMenu, holdButton);
}

void DeskWindow::PlaceMenuOver(QMenu* menu, QWidget* button) {
    // The menu's right edge is put on the button's right edge and its bottom on the button's top.
    // For example, a button whose top-right corner is at (800, 700) and a 200×150 menu give a menu
    // at (600, 550). This runs on the menu's Show event, when its size is known.
    const QPoint corner = button->mapToGlobal(QPoint(button->width(), 0));
    menu->move(corner.x() - menu->width(), corner.y() - menu->height());
}

// --- Operations menu ---------------------------------------------------------------------------------

void DeskWindow::FillOperationsMenu() {
    printMenu->clear();
    designMenu->clear();
    // Printing is offered only for an invoice with a saved factor and a print hook.
    const bool savedFactor = session_->marks().FactorID != 0;
    printMenu->menuAction()->setVisible(savedFactor && hooks.fillPrintMenu);
    Apply(session_->Guard("PrintMenu", [&] {
        if (savedFactor && hooks.fillPrintMenu) hooks.fillPrintMenu(*session_, printMenu);
        if (hooks.fillDesignMenu) hooks.fillDesignMenu(this, *session_, designMenu);
        return desk::DeskOutcome{};
    }));
}

// --- Status bar --------------------------------------------------------------------------------------

void DeskWindow::ShowSyncStatus() {
    // Hidden until the counted upload backlog is above zero.
    uploadBacklogButton = new QToolButton(statusStrip);
    uploadBacklogButton->setObjectName(QStringLiteral("uploadBacklogButton"));
    uploadBacklogButton->setAutoRaise(true);
    uploadBacklogButton->hide();
    statusStrip->addPermanentWidget(uploadBacklogButton);
    DataModule* dm = DataModuleInstance();
    // Without a data module there are no sync signals, and the backlog button stays hidden.
    if (!dm) return;
    connect(dm, &DataModule::syncStatus, this, [this](const QString&, const QString& deskText) {
        // An empty desk text clears the status bar's message; any other text is shown with a
        // trailing ellipsis.
        if (deskText.isEmpty()) statusStrip->clearMessage();
        else statusStrip->showMessage(deskText + QStringLiteral(" ..."));
    });
    auto show = [this](UploadBacklog b) {
        uploadBacklogButton->setText(UploadBacklogText(b));
        // Shown while anything is pending or failed, in red when at least one upload failed.
        uploadBacklogButton->setVisible(b.pending + b.failed > 0);
        uploadBacklogButton->setStyleSheet(b.failed > 0 ? QStringLiteral("color: red;") : QString());
    };
    // A database error here is only logged, so the desk still opens without the backlog shown.
    try {
        show(CountUploadBacklog(session_->context().db));
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("UploadBacklog> ") + e.text());
    }
    connect(dm, &DataModule::uploadBacklog, this, [show](int pending, int failed) { show({pending, failed}); });
    // Goods or their groups downloaded while the desk is open: the pages are made again from
    // them (the first page was built when the desk was shown, maybe from an empty store).
    connect(dm, &DataModule::tableReloaded, this, [this](const QString& table) {
        // Only reloads of these two tables after the first show rebuild the pages, through the
        // same 100 ms timer as splitter moves.
        if (firstShowDone_ && (table == QLatin1String("Stuff") || table == QLatin1String("StuffDetails")))
            pagesTimer->start();
    });
    connect(uploadBacklogButton, &QToolButton::clicked, this, [] {
        // Syncs again only when ResendFailedUploads reports true.
        if (auto* m = DataModuleInstance(); m && ResendFailedUploads()) m->syncFactors();
    });
}

void DeskWindow::OpenByReceiptNo() {
    const desk::DeskOutcome out = session_->OpenByReceiptNo(receiptNoEdit->text());
    // Ignored means there is no factor for that number: a beep and a red flash on the box, and no
    // focus move.
    if (out.kind == desk::DeskOutcome::Ignored) {
        platform::Beep();
        FlashControl(receiptNoEdit, QColor(Qt::red), QColor(Qt::white));
        return;
    }
    Apply(out);
}

// --- Customer ------------------------------------------------------------------------------------------

void DeskWindow::ReloadCustomers() { Apply(session_->ReloadCustomers()); }

void DeskWindow::MobileLookup(bool withMessages) {
    desk::DeskOutcome out = session_->MobileLookup(withMessages);
    if (out.done()) out.focus = desk::DeskFocus::Barcode;  // the customer is chosen: back to scanning
    Apply(out);
}

void DeskWindow::SetDefaultCustomerClick() { Apply(session_->SetDefaultCustomer()); }

void DeskWindow::CustomerSearch() {
    Apply(session_->Guard("CustomerSearch", [&] {
        std::optional<qint64> picked;
        {
            // In its own scope, so the desk is active again before the session takes the customer.
            BackToDesk back{this};
            CustomerSearchDialog dlg(session_->context().db, this);
            dlg.exec();
            if (dlg.picked) picked = dlg.pickedId;
        }
        // A search left without a pick is Ignored and changes nothing.
        if (!picked) return desk::DeskOutcome{desk::DeskOutcome::Ignored};
        desk::DeskOutcome out = session_->ChooseCustomer(*picked);
        if (out.done()) out.focus = desk::DeskFocus::Barcode;  // the customer is chosen: back to scanning
        return out;
    }));
}

void DeskWindow::FilterAddresses() {
    session_->FilterAddresses(addressEdit->text());
    addressModel->setStringList(session_->addresses());
    // The suggestions show only while the address box has the focus and there is at least one.
    if (addressEdit->hasFocus() && addressModel->rowCount() > 0) PlaceAddressGrid();
    else HideAddressGrid();
}

void DeskWindow::PlaceAddressGrid() {
    // Just under the address box, in front of everything.
    const QPoint at = addressEdit->mapTo(this, QPoint(0, addressEdit->height()));
    addressGrid->setGeometry(at.x(), at.y(), std::max(addressEdit->width(), 330), 120);
    addressGrid->setColumnWidth(0, 310);
    addressGrid->raise();
    addressGrid->show();
}

void DeskWindow::HideAddressGrid() { addressGrid->hide(); }

// --- Goods -------------------------------------------------------------------------------------------------

void DeskWindow::ShowSelected(bool withBarcode) {
    const desk::SelectedStuff& s = session_->selected();
    // The barcode box is overwritten only when asked, so a barcode being typed is kept otherwise.
    if (withBarcode) barcodeEdit->setText(s.barcode);
    priceEdit->setValue(s.price);
    goodsNameLabel->setProperty("fullText", s.name);
    ShowLongTexts();
    partCountLabel->setText(s.partLabel);
    boxCountLabel->setText(s.boxLabel);
    countEdit->setText(countText(s.count));
    boxCountEdit->setText(QString::number(s.boxes));
    // The box count can be edited only for goods with a count in a box.
    boxCountEdit->setEnabled(s.countInBox != 0);
}

void DeskWindow::ShowLongTexts() {
    // Returns until both labels exist.
    if (!goodsNameLabel || !logoLabel) return;
    const QString name = goodsNameLabel->property("fullText").toString();
    goodsNameLabel->setText(goodsNameLabel->fontMetrics().elidedText(name, Qt::ElideRight, goodsNameLabel->width()));
    // The tooltip carries the full name only when the shown name was cut short.
    goodsNameLabel->setToolTip(goodsNameLabel->text() != name ? name : QString());
    const QString logo = QStringLiteral("تولکا");
    // The logo word is shown only when it fits its label whole.
    logoLabel->setText(logoLabel->fontMetrics().horizontalAdvance(logo) <= logoLabel->width() ? logo : QString());
}

void DeskWindow::ReadPanel() {
    const desk::SelectedStuff& s = session_->selected();
    // Boxes are read only when the box count can be edited or the goods have a count in a box;
    // otherwise 0 is sent. An unreadable count is sent as 0.
    const int boxes = boxCountEdit->isEnabled() || s.countInBox != 0 ? boxCountEdit->text().toInt() : 0;
    session_->setPanel(TextToReal(countEdit->text(), 0), boxes, priceEdit->value());
}

void DeskWindow::AddSelected() {
    ReadPanel();
    Apply(session_->AddSelected());
}

void DeskWindow::BarcodePick() {
    const desk::DeskOutcome out = session_->Scan(barcodeEdit->text());
    // An Ignored outcome naming the Lines focus sends the desk to the grid, where the current line
    // is shown in the panel.
    if (out.kind == desk::DeskOutcome::Ignored && out.focus == desk::DeskFocus::Lines) {
        linesGrid->setFocus();
        StuffViewCell();
        return;
    }
    Apply(out);
}

void DeskWindow::FastFoodBtnClick(qint64 goodsId) { Apply(session_->PickGoods(goodsId)); }

void DeskWindow::GoodsSearch() {
    // Goods search needs a customer: without one, a 4-second toast shows and no dialog opens.
    if (session_->customerText().trimmed().isEmpty()) {
        ShowMyToast(4, QStringLiteral("لطفا مشتری را انتخاب نمایید"));
        return;
    }
    Apply(session_->Guard("GoodsSearch", [&] {
        std::optional<desk::SelectedStuff> picked;
        {
            BackToDesk back{this};
            GoodsSearchDialog dlg(session_->context().db, this);  // loads the search index
            dlg.exec();
            if (dlg.picked) picked = dlg.selected;
        }
        // Without a pick, the current selection goes back unchanged, with false saying nothing was
        // picked.
        return session_->TakeSearchPick(picked ? *picked : session_->selected(), picked.has_value());
    }));
}

void DeskWindow::fetchScrollBoxBtns() {
    // Only VeskTyp 0 has goods pages to fill.
    if (session_->veskTyp() != 0) return;
    Apply(session_->Guard("fetchScrollBoxBtns", [&] {
        groupPages->fetchScrollBoxBtns(session_->context().db);
        return desk::DeskOutcome{};
    }));
}

// --- Working lines --------------------------------------------------------------------------------------------

void DeskWindow::StuffViewCell() {
    barcodeEdit->clear();
    // An ID of 0, meaning no current line, still goes to the session.
    Apply(session_->ViewLine(CurrentLineId()));
}

void DeskWindow::DeleteCurrentLine() {
    const desk::DeskOutcome out = session_->Delete(CurrentLineId());
    // When nothing was deleted, the panel and the focus stay as they are.
    if (!out.done()) return;
    // The line now current after the deletion fills the panel before the outcome moves the focus.
    StuffViewCell();
    Apply(out);
}

void DeskWindow::OneUnitLess() {
    Apply(session_->OneUnitLess(CurrentLineId()));
}

void DeskWindow::TitleClicked(int logicalIndex) {
    // The field is taken by FieldRole from the logical index, so it stays right after the sections
    // have been moved.
    const QString field =
        session_->linesModel()->headerData(logicalIndex, Qt::Horizontal, desk::WorkingLinesModel::FieldRole).toString();
    Apply(session_->TitleClicked(field, CurrentLineId()));
}

void DeskWindow::EditCurrentLine() {
    Apply(session_->Guard("StuffListEdit", [&] {
        // The line is read afresh from the store. A line that is gone returns Ignored and no
        // dialog opens.
        const auto line = desk::ReadLine(session_->context(), CurrentLineId());
        if (!line) return desk::DeskOutcome{desk::DeskOutcome::Ignored};
        {
            BackToDesk back{this};
            LineEditDialog dlg(session_->context(), session_->tax().state, *line, this);
            dlg.exec();
        }
        // The dialog writes the line itself; the session then refreshes and shows it by its ID.
        return session_->LineEdited(line->ID);
    }));
}

void DeskWindow::NewInvoice() {
    if (ShowMessageBox(QStringLiteral("مایل به پاک کردن فرم می باشید؟"), QStringLiteral("هشدار"), true, true, MsgWarning))
        ClearForm();
}

void DeskWindow::RunRecentFactors() {
    // Disabling the action and the button while the dialog runs refuses a second F7 or click until
    // it returns.
    if (!hooks.recentFactors || !recentFactorsAction->isEnabled()) return;
    BackToDesk back{this};
    recentFactorsAction->setEnabled(false);
    factorsButton->setEnabled(false);
    Apply(session_->Guard("RecentFactors", [&] {
        hooks.recentFactors(this, *session_);
        return desk::DeskOutcome{};
    }));
    recentFactorsAction->setEnabled(true);
    factorsButton->setEnabled(true);
}

// --- Keys ----------------------------------------------------------------------------------------------------

bool DeskWindow::handleDeskKey(QKeyEvent* k) {
    // The keypad mark is ignored, so keypad Enter counts as Enter here too.
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
        if (isEnter(k)) {
            AddSelected();
            return true;
        }
        if (k->key() == Qt::Key_Delete) {
            OneUnitLess();
            return true;
        }
        // Other Ctrl keys return false and go on to the widget.
        return false;
    }
    if (mods != Qt::NoModifier) return false;
    switch (k->key()) {
    case Qt::Key_F3: GoodsSearch(); return true;
    case Qt::Key_F5: CustomerSearch(); return true;
    case Qt::Key_F7: RunRecentFactors(); return true;
    case Qt::Key_F11: HoldOrDelete(); return true;
    case Qt::Key_F12: SettleAndSave(); return true;
    case Qt::Key_Insert: NewInvoice(); return true;
    default: return false;
    }
}

// Besides keys, this filter redoes layouts on resizes, places the two menus when they show and
// turns releases on the tax and discount titles into clicks.
bool DeskWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == totalsPanel && type == QEvent::Resize) LayoutCards();
    if ((watched == logoLabel || watched == goodsNameLabel) && type == QEvent::Resize) ShowLongTexts();
    if (watched == heldMenu && type == QEvent::Show) PlaceHeldMenu();
    if (watched == operationsMenu && type == QEvent::Show) PlaceMenuOver(operationsMenu, operationsButton);
    if ((watched == taxTitle) && type == QEvent::MouseButtonRelease) TaxSwitchClick();
    if ((watched == invoiceDiscountTitle) && type == QEvent::MouseButtonRelease) PercentConversion();

    // Ctrl+Enter, Ctrl+Del and the F keys never reach here, because the application filter takes
    // them first.
    if (type == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString text = k->text();
        if (watched == barcodeEdit) {
            if (isEnter(k)) {
                BarcodePick();
                return true;
            }
            // '+' is matched by its text, so the keypad plus and the main plus both open the
            // search.
            if (text == QLatin1String("+")) {
                GoodsSearch();
                return true;
            }
            if (k->key() == Qt::Key_Down) {
                linesGrid->setFocus();
                return true;
            }
        } else if (watched == countEdit || watched == boxCountEdit || watched == priceEdit) {
            // Plain Enter only: Enter-as-Tab would otherwise move on from these boxes.
            if (isPlainEnter(k)) {
                AddSelected();
                return true;
            }
        } else if (watched == linesGrid) {
            // A plain Delete asks about and deletes the line; Ctrl+Del is taken by the application
            // filter as one part less.
            if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier) {
                DeleteCurrentLine();
                return true;
            }
            if (isPlainEnter(k)) {
                EditCurrentLine();
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                barcodeEdit->setFocus();
                return true;
            }
        } else if (watched == customerBox) {
            if (text == QLatin1String("+")) {
                CustomerSearch();
                return true;
            }
            if (k->key() == Qt::Key_Delete) {
                // Clearing the box is a choice of the cashier's: rendering_ is not set, so the
                // session is told.
                customerBox->setCurrentIndex(-1);
                return true;
            }
        } else if (watched == mobileEdit) {
            if (isEnter(k)) {
                MobileLookup(true);
                return true;
            }
            if (text == QLatin1String("+")) {
                CustomerSearch();
                return true;
            }
            // A printable character the mobile box refuses gets a beep and is dropped; control
            // keys and editing keys pass.
            if (!text.isEmpty() && text.at(0).isPrint() && !desk::MobileKeyAccepted(text.at(0))) {
                platform::Beep();
                return true;
            }
        } else if (watched == addressEdit) {
            if (k->key() == Qt::Key_Down && addressGrid->isVisible()) {
                addressGrid->setFocus();
                // Entering the list without a current row starts at its first suggestion.
                if (!addressGrid->currentIndex().isValid()) addressGrid->setCurrentIndex(addressModel->index(0, 0));
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                HideAddressGrid();
                return true;
            }
        } else if (watched == addressGrid) {
            if (isEnter(k)) {
                addressEdit->setText(addressModel->data(addressGrid->currentIndex()).toString());
                addressEdit->setFocus();
                addressEdit->selectAll();
                HideAddressGrid();
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                HideAddressGrid();
                return true;
            }
        } else if (watched == receiptNoEdit) {
            if (isEnter(k)) {
                OpenByReceiptNo();
                return true;
            }
        }
    } else if (type == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(event);
        // The line is shown on release, and auto-repeat releases are skipped, so holding an arrow
        // reads one line when the key is let go.
        if (watched == linesGrid && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && !k->isAutoRepeat())
            StuffViewCell();
        else if (watched == addressEdit && k->key() != Qt::Key_Down && k->key() != Qt::Key_Escape)
            FilterAddresses();
    } else if (type == QEvent::FocusIn) {
        // Suggestions show on entering the box only when a customer is chosen and suggestions
        // exist.
        if (watched == addressEdit && !session_->customerText().trimmed().isEmpty() && addressModel->rowCount() > 0)
            PlaceAddressGrid();
    } else if (type == QEvent::FocusOut) {
        if (watched == mobileEdit) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Leaving the box (not a window or pop-up switch) looks the number up silently.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                const desk::DeskOutcome out = session_->MobileLookup(false);
                // The silent lookup applies only a Failed outcome, so a found customer does not
                // move the focus from where the cashier went.
                if (out.kind == desk::DeskOutcome::Failed) Apply(out);
            }
        } else if (watched == addressEdit) {
            // The list stays only when the focus moves between the box and the list.
            if (QApplication::focusWidget() != addressGrid) HideAddressGrid();
        } else if (watched == addressGrid) {
            if (QApplication::focusWidget() != addressEdit) HideAddressGrid();
        }
    }
    // Everything else goes to QDialog's filter, so events not taken above continue on their way.
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolka
