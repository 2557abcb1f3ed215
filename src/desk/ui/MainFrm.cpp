/*
 * Builds the sales desk window and ties it to a desk::DeskSession that holds the invoice: a header
 * of customer and invoice boxes, the goods entry strip, the working-lines grid beside the goods
 * group pages in a splitter, the totals cards, a button bar and a status bar. Widgets push typed
 * values to the session and call its actions; each action returns a DeskOutcome that Apply turns
 * into a selected line and a focused box, while the session's signals drive ShowHeader,
 * ShowTotals, ShowSelected and ShowCustomers. Desk-wide keys are caught by one application-wide
 * filter and handled in handleDeskKey; keys of single widgets go through eventFilter. The
 * building_ and rendering_ flags keep values set by the code from being sent back to the session
 * as the cashier's own choices, and optional Hooks supply dialogs and downloads.
 */
#include "desk/ui/MainFrm.h"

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
#include "desk/Customers.h"
#include "desk/Goods.h"
#include "desk/WorkingLinesModel.h"
#include "common/ui/EnterAsTab.h"
#include "desk/ui/GoodsPages.h"
#include "desk/CustomerListModel.h"
#include "desk/ui/CustomerBoxView.h"
#include "common/ui/MoneyEdit.h"
#include "common/ui/TypingLimit.h"
#include "desk/ui/StuffListEditFrm.h"
#include "dialogs/GoodsSearch.h"
#include "dialogs/ui/NewCustFrm.h"
#include "dialogs/ui/SearchCusFrm.h"
#include "dialogs/ui/SearchStuffFrm.h"
#include "dialogs/ui/SelectBarcodeFrm.h"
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

// Column layouts and header clicks both read a column's field name by role, so the model's role
// must be the one the shared grid layout code uses.
static_assert(desk::WorkingLinesModel::FieldRole == FieldNameRole, "grids keep their layouts by one field role");

namespace {

// Palette colours for the lines grid: the selected row, every other row, and text in both states.
// buildMiddle applies them.
const QColor kRowSelected(0x96, 0xC0, 0xEB);
const QColor kRowEven(0xDC, 0xF2, 0xE8);
const QColor kGridText(0x1E, 0x38, 0x53);

// Columns the working-lines grid shows, in this order, until the cashier stores a layout of his
// own: what a cashier reads, the count beside the name.
const QStringList kShownLineFields = {QStringLiteral("StuffName"), QStringLiteral("FinalCount"),
                                      QStringLiteral("StuffPrice"), QStringLiteral("DisPrice"),
                                      QStringLiteral("TaxPrice"), QStringLiteral("StuffPriceSum")};

// Up to 12 significant digits with no trailing zeros, so a count of 3.0 shows as "3".
QString countText(double v) { return QString::number(v, 'g', 12); }

// Enter on a focused button presses it (and only then: the desk has no default button).
QPushButton* plainButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(true);
    return b;
}

QLineEdit* namedEdit(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// Both the main Return key and the keypad Enter count.
bool isEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }
// Enter without Ctrl, Shift or Alt: the keypad's Enter (it carries the keypad mark) is Enter.
bool isPlainEnter(const QKeyEvent* k) { return isEnter(k) && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier; }

// A modal dialog over the desk hands the keyboard back to the desk when it closes.
// The desk's keys work wherever the focus is in the desk (not in a dialog over it). An object of
// its own watches the application, so the desk's widget filters see each event once.
class DeskKeysFilter : public QObject {
public:
    explicit DeskKeysFilter(TMainFrm* desk) : QObject(desk), desk_(desk) {}
    // Must be set before any key reaches the desk, because eventFilter calls it unchecked for
    // every key press it keeps.
    std::function<bool(QKeyEvent*)> handle;

    // Only key presses and shortcut overrides are looked at, and only on the widget that has focus
    // inside the desk window while no pop-up is open. Checking for the focus widget means a key
    // passed up to parent widgets is handled once; a dialog over the desk is another window, so
    // its keys are left alone.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != desk_ || w != QApplication::focusWidget() || QApplication::activePopupWidget())
            return false;
        auto* k = static_cast<QKeyEvent*>(event);
        // For the keys handleDeskKey acts on, the override is accepted and hidden from the widget,
        // so no shortcut and no box claims the key and it comes back as a KeyPress for the branch
        // below. Keys outside the list, such as F9, are left to the widget and to shortcuts.
        if (type == QEvent::ShortcutOverride) {
            // Keep the boxes from claiming the desk's keys (a line edit takes Ctrl+Del).
            const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
            const bool ours = (mods == Qt::ControlModifier && (isEnter(k) || k->key() == Qt::Key_Delete)) ||
                              (mods == Qt::NoModifier &&
                               (k->key() == Qt::Key_F3 || k->key() == Qt::Key_F5 || k->key() == Qt::Key_F7 ||
                                k->key() == Qt::Key_F11 || k->key() == Qt::Key_F12 || k->key() == Qt::Key_Insert));
            if (ours) event->accept();
            return ours;
        }
        // true consumes the key; false lets the focused widget have it.
        return handle(k);
    }

private:
    TMainFrm* desk_;
};

// When it goes out of scope, the desk window is made active and raised again, also when the scope
// is left by an exception. Declared before a modal dialog, it is destroyed after the dialog, so
// the desk is activated once the dialog is gone.
struct BackToDesk {
    QWidget* desk;
    ~BackToDesk() {
        desk->activateWindow();
        desk->raise();
    }
};

}  // namespace

// One function-local static shared by every desk window; the constructor initialises Hooks from
// it, and a missing hook is checked before each use.
DeskHooks& DefaultDeskHooks() {
    static DeskHooks hooks;
    return hooks;
}

// Session is made before any widget because the header binds the customer box to its model and
// connects the boxes to its setters. building_ is cleared only at the end, so resizes and discount
// changes during construction reach neither the splitter sizes nor the session.
TMainFrm::TMainFrm(QWidget* parent) : QDialog(parent), Hooks(DefaultDeskHooks()) {
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("فاکتور تولکا"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    InstallEnterAsTab();

    // One settings snapshot supplies the session's database, device, user and tax percent. VeskTyp
    // picks the kind of session; FormShow treats 0 as a shop.
    const SettingsValues s = Settings().snapshot();
    desk::DeskContext ctx;
    ctx.db = Db();
    ctx.tempId = s.DeviceGUID;
    ctx.userId = s.UserId;
    ctx.taxPercent = s.TaxPercent;
    Session = new desk::DeskSession(ctx, s.VeskTyp, this);
    // The session hands this a list of goods rows to choose among, and gets back the dialog's
    // current row whether the dialog ended by Enter or by Escape.
    Session->chooseGoods = [this](const QList<desk::GoodsRow>& found) {
        BackToDesk back{this};
        TSelectBarcodeFrm dlg(found, this);
        dlg.exec();
        return dlg.current();  // Enter and Escape alike take the current goods
    };

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);
    root->setSpacing(4);
    auto* header = new QWidget(this);
    header->setFixedHeight(159);
    buildHeader(header);
    root->addWidget(header);
    auto* strip = new QWidget(this);
    buildEntryStrip(strip);
    root->addWidget(strip);
    buildMiddle();
    root->addWidget(LinesGroup, 1);
    buildTotals();
    root->addWidget(TotalsPanel);
    auto* bar = new QWidget(this);
    buildButtonBar(bar);
    root->addWidget(bar);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    // Four status panels. Only panel 1, the shop name, stretches; panel 0 holds the clock, panel 2
    // the user and panel 3 the id, all filled by FormShow and ClockTick.
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(StatusBar);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusBar->addWidget(StatusPanels[i], i == 1 ? 1 : 0);
    }
    root->addWidget(StatusBar);
    // The menus come after the button bar because the Operations button made there opens them.
    buildMenus();
    ShowSyncStatus();

    // ClockTick shows hours and minutes, so a 10 s tick shows a new minute within 10 s of it.
    ClockTimer = new QTimer(this);
    ClockTimer->setInterval(10000);
    connect(ClockTimer, &QTimer::timeout, this, &TMainFrm::ClockTick);
    // Two single-shot timers form a chain: 100 ms after the show the stored splitter width is put
    // back, then 100 ms later the goods pages are built. Each splitter drag restarts PagesTimer,
    // so a run of quick drags builds the pages once.
    SplitterTimer = new QTimer(this);
    SplitterTimer->setSingleShot(true);
    SplitterTimer->setInterval(100);
    PagesTimer = new QTimer(this);
    PagesTimer->setSingleShot(true);
    PagesTimer->setInterval(100);
    connect(SplitterTimer, &QTimer::timeout, this, [this] {
        // ReadConfigInt returns −1 when nothing is stored, and any value of 0 or less keeps the
        // half width FormShow set.
        const int saved = ReadConfigInt(QStringLiteral("splitter"), -1);
        if (saved > 0) setPagesWidth(saved);
        PagesTimer->start();
    });
    connect(PagesTimer, &QTimer::timeout, this, &TMainFrm::fetchScrollBoxBtns);

    // The working-lines list, opened once; every change refreshes it.
    desk::WorkingLinesModel* lines = Session->linesModel();
    // The first refresh runs before the grid takes the model, so the column names read below come
    // from a filled model.
    Apply(Session->Refresh());
    LinesGrid->setModel(lines);
    // Every refresh of the list keeps the current line (by its ID) when it is still there.
    connect(lines, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (keeping_) return;
        keptLineId_ = CurrentLineId();
        keptRow_ = CurrentLineRow();
        keeping_ = true;
    });
    // Every column whose field is not in kShownLineFields is hidden.
    for (int c = 0; c < lines->columnCount(); ++c)
        LinesGrid->setColumnHidden(c, !kShownLineFields.contains(lines->record().fieldName(c)));
    // Each shown field is moved to visual position i in list order. The visual index is looked up
    // again each time because earlier moves shift it, and a field the model lacks is skipped.
    for (int i = 0; i < kShownLineFields.size(); ++i) {
        const int c = lines->columnOf(kShownLineFields[i]);
        if (c >= 0) LinesGrid->horizontalHeader()->moveSection(LinesGrid->horizontalHeader()->visualIndex(c), i);
    }
    // The amounts take the width their titles need (and grow with the amounts, ShowTotals); the
    // name takes the rest, so the line's sum stays in view at 1366×768 beside the goods pages.
    for (const QString& field : kShownLineFields)
        if (const int c = lines->columnOf(field); c >= 0)
            LinesGrid->setColumnWidth(c, LinesGrid->horizontalHeader()->sectionSizeHint(c) + 12);
    if (const int name = lines->columnOf(QStringLiteral("StuffName")); name >= 0)
        LinesGrid->horizontalHeader()->setSectionResizeMode(name, QHeaderView::Stretch);
    // A single click shows the clicked line in the entry strip; a double click on a valid cell
    // opens it for editing.
    connect(LinesGrid, &QTableView::clicked, this, [this] { StuffViewCell(); });
    connect(LinesGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) EditCurrentLine();
    });

    // The session's signals drive every repaint of the desk; the widgets do not update each other.
    connect(Session, &desk::DeskSession::viewChanged, this, &TMainFrm::ShowTotals);
    connect(Session, &desk::DeskSession::headerChanged, this, &TMainFrm::ShowHeader);
    connect(Session, &desk::DeskSession::entryChanged, this, &TMainFrm::ShowSelected);
    connect(Session, &desk::DeskSession::customersReloaded, this, &TMainFrm::ShowCustomers);
    connect(Session, &desk::DeskSession::taxSwitchChanged, this, &TMainFrm::ApplyTaxView);
    connect(Session, &desk::DeskSession::linesPresenceChanged, this, &TMainFrm::linesPresenceChanged);
    // An order from a waiter or the web stays readable on the status bar after its toast.
    connect(Session, &desk::DeskSession::orderArrived, this,
            [this](const QString& notice) { StatusBar->showMessage(notice, 60000); });
    // The hook sees the session once, after all of the desk's own connections are made.
    if (Hooks.attach) Hooks.attach(*Session);

    // Installed on the whole application, so desk keys work in any box of the desk; the filter's
    // own checks keep dialogs over the desk out.
    auto* keys = new DeskKeysFilter(this);
    keys->handle = [this](QKeyEvent* k) { return handleDeskKey(k); };
    qApp->installEventFilter(keys);
    // Maximised unless the cashier left it smaller (a fresh installation opens maximised).
    if (ReadConfigBool(QStringLiteral("MainFrm"), true)) OpenMaximised(this);
    // From here on, resizes change the splitter and store the window state, and discount edits
    // reach the session.
    building_ = false;
}

TMainFrm::~TMainFrm() = default;

// --- Building ------------------------------------------------------------------------------------

void TMainFrm::buildHeader(QWidget* header) {
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);

    CustomerGroup = new QGroupBox(QStringLiteral("  اطلاعات مشتری  "), header);
    CustomerGroup->setObjectName(QStringLiteral("CustomerGroup"));
    CustomerBox = new QComboBox(CustomerGroup);
    CustomerBox->setObjectName(QStringLiteral("CustomerBox"));
    TuneCustomerBox(CustomerBox);
    CustomerBox->setModel(Session->customersModel());
    // Column 1 of the customers model is what the box shows, and ShowCustomers sets the same
    // column again after a reload.
    CustomerBox->setModelColumn(1);
    CustomerBox->setMinimumWidth(220);
    // The box's keys go through eventFilter: + opens the customer search and Delete clears the
    // choice.
    CustomerBox->installEventFilter(this);
    CustomerSearchBtn = plainButton(QStringLiteral("جستجو"), QStringLiteral("CustomerSearchBtn"), CustomerGroup);
    CustomerSearchBtn->setToolTip(QStringLiteral("F5"));
    NewCustomerBtn = plainButton(QStringLiteral("جدید"), QStringLiteral("NewCustomerBtn"), CustomerGroup);
    ReloadCustomersBtn = plainButton(QStringLiteral("بارگزاری"), QStringLiteral("ReloadCustomersBtn"), CustomerGroup);
    DefaultCustomerBtn = plainButton(QStringLiteral("پیش فرض"), QStringLiteral("DefaultCustomerBtn"), CustomerGroup);
    MobileEdt = namedEdit(QStringLiteral("MobileEdt"), CustomerGroup);
    LimitTyping(MobileEdt, 11);  // a stored mobile is shown whole
    MobileEdt->setPlaceholderText(QStringLiteral("تلفن همراه"));
    MobileEdt->installEventFilter(this);
    TakeLatinDigits(MobileEdt);
    KeepEnterMeaning(MobileEdt);  // Enter looks the number up
    MobileFindBtn = plainButton(QStringLiteral("یافتن"), QStringLiteral("MobileFindBtn"), CustomerGroup);
    AddressEdt = namedEdit(QStringLiteral("AddressEdt"), CustomerGroup);
    AddressEdt->setPlaceholderText(QStringLiteral("آدرس"));
    AddressEdt->installEventFilter(this);

    // Row 0 has the box over two columns and four buttons, row 1 the mobile box and its find
    // button, and row 2 the address across all six columns.
    auto* cg = new QGridLayout(CustomerGroup);
    cg->addWidget(CustomerBox, 0, 0, 1, 2);
    cg->addWidget(CustomerSearchBtn, 0, 2);
    cg->addWidget(NewCustomerBtn, 0, 3);
    cg->addWidget(ReloadCustomersBtn, 0, 4);
    cg->addWidget(DefaultCustomerBtn, 0, 5);
    cg->addWidget(MobileEdt, 1, 0);
    cg->addWidget(MobileFindBtn, 1, 1);
    cg->addWidget(AddressEdt, 2, 0, 1, 6);

    // Each change of row becomes a customer choice in the session, except while the code itself is
    // setting the row under rendering_.
    connect(CustomerBox, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (!rendering_) Apply(Session->ChooseCustomer(Session->customerIdAt(row)));
    });
    // A reset list makes the box take its first row by itself: that is no choice of the cashier's.
    // The box shows the session's customer again once the list is back (ShowCustomers).
    connect(Session->customersModel(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { rendering_ = true; });
    // Setting the row here fires currentIndexChanged while rendering_ is still true, so the
    // session's own customer is not chosen again.
    connect(Session->customersModel(), &QAbstractItemModel::modelReset, this, [this] {
        CustomerBox->setCurrentIndex(Session->customerRow(Session->header().customerId));
        rendering_ = false;
    });
    // The typed boxes go to the session as they change.
    connect(MobileEdt, &QLineEdit::textChanged, Session, &desk::DeskSession::setMobile);
    connect(AddressEdt, &QLineEdit::textChanged, Session, &desk::DeskSession::setAddress);
    connect(CustomerSearchBtn, &QPushButton::clicked, this, &TMainFrm::CustomerSearch);
    // The new-customer dialog runs inside Session->Guard with an empty outcome; the box is not
    // reloaded here.
    connect(NewCustomerBtn, &QPushButton::clicked, this, [this] {
        Apply(Session->Guard("NewCustomer", [&] {
            BackToDesk back{this};
            TNewCustFrm dlg(this);
            dlg.exec();
            return desk::DeskOutcome{};
        }));
    });
    // Downloading the customers takes a confirmation first and runs only when the hook is set; the
    // hook is given the button.
    connect(ReloadCustomersBtn, &QPushButton::clicked, this, [this] {
        if (ShowMessageBox(QStringLiteral("عملیات بارگزاری مشتریان ممکن است کمی زمان بر باشد، مایل به ادامه می باشید؟"),
                           QStringLiteral("هشدار"), true, true, MsgWarning) &&
            Hooks.downloadCustomers)
            Hooks.downloadCustomers(ReloadCustomersBtn);
    });
    connect(DefaultCustomerBtn, &QPushButton::clicked, this, &TMainFrm::SetDefaultCustomerClick);
    connect(MobileFindBtn, &QPushButton::clicked, this, [this] { MobileLookup(true); });

    // The address suggestions float just under the address box, in front of everything.
    AddressModel = new QStringListModel(this);
    // The suggestion grid belongs to the dialog, not to the group box, so PlaceAddressGrid can
    // place it in dialog coordinates over the other widgets. It stays hidden until suggestions are
    // shown.
    AddressGrid = new QTableView(this);
    AddressGrid->setObjectName(QStringLiteral("AddressGrid"));
    AddressGrid->setModel(AddressModel);
    AddressGrid->horizontalHeader()->hide();
    AddressGrid->verticalHeader()->hide();
    AddressGrid->setColumnWidth(0, 310);
    AddressGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    AddressGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AddressGrid->installEventFilter(this);
    AddressGrid->hide();
    KeepEnterMeaning(AddressGrid);  // Enter takes the address
    // A double click takes that address and closes the suggestions.
    connect(AddressGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        AddressEdt->setText(AddressModel->data(i).toString());
        HideAddressGrid();
    });

    InvoiceGroup = new QGroupBox(QStringLiteral("  اطلاعات فاکتور  "), header);
    InvoiceGroup->setObjectName(QStringLiteral("InvoiceGroup"));
    BuyerNameEdt = namedEdit(QStringLiteral("BuyerNameEdt"), InvoiceGroup);
    BuyerNameEdt->setPlaceholderText(QStringLiteral("نام مشتری"));
    DescriptionEdt = namedEdit(QStringLiteral("DescriptionEdt"), InvoiceGroup);
    DescriptionEdt->setPlaceholderText(QStringLiteral("توضیحات"));
    ServiceRow = new QWidget(InvoiceGroup);
    ServiceRow->setObjectName(QStringLiteral("ServiceRow"));
    FishNoEdt = namedEdit(QStringLiteral("FishNoEdt"), ServiceRow);
    // Receipt numbers are whole numbers from 0 to 999999999.
    FishNoEdt->setValidator(new QIntValidator(0, 999999999, FishNoEdt));
    FishNoEdt->installEventFilter(this);
    KeepEnterMeaning(FishNoEdt);  // Enter opens the factor of that receipt number
    TableNoEdt = namedEdit(QStringLiteral("TableNoEdt"), ServiceRow);
    GuestCountSpin = new QSpinBox(ServiceRow);
    GuestCountSpin->setObjectName(QStringLiteral("GuestCountSpin"));
    // Guests from 1 to 99.
    GuestCountSpin->setRange(1, 99);
    for (QWidget* digits : {static_cast<QWidget*>(FishNoEdt), static_cast<QWidget*>(TableNoEdt),
                            static_cast<QWidget*>(GuestCountSpin)})
        TakeLatinDigits(digits);
    SendTypeCombo = new QComboBox(ServiceRow);
    SendTypeCombo->setObjectName(QStringLiteral("SendTypeCombo"));
    // Combo index i stands for send type i + 1: the connection below adds 1, and ShowHeader
    // subtracts 1.
    SendTypeCombo->addItems(desk::SendTypeNames());
    auto* sr = new QHBoxLayout(ServiceRow);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->addWidget(new QLabel(QStringLiteral("ش فیش"), ServiceRow));
    sr->addWidget(FishNoEdt);
    sr->addWidget(new QLabel(QStringLiteral("ش میز"), ServiceRow));
    sr->addWidget(TableNoEdt);
    sr->addWidget(new QLabel(QStringLiteral("تعداد"), ServiceRow));
    sr->addWidget(GuestCountSpin);
    sr->addWidget(SendTypeCombo);
    // Every text change reaches the session, including one made by ShowHeader; ShowHeader writes
    // only texts that differ, so an unchanged value does not echo back.
    connect(BuyerNameEdt, &QLineEdit::textChanged, Session, &desk::DeskSession::setBuyerName);
    connect(DescriptionEdt, &QLineEdit::textChanged, Session, &desk::DeskSession::setDescription);
    connect(FishNoEdt, &QLineEdit::textChanged, Session, &desk::DeskSession::setReceiptNo);
    connect(TableNoEdt, &QLineEdit::textChanged, Session, &desk::DeskSession::setTableNo);
    connect(GuestCountSpin, &QSpinBox::valueChanged, Session, &desk::DeskSession::setGuestCount);
    connect(SendTypeCombo, &QComboBox::currentIndexChanged, this, [this](int i) { Session->setSendType(i + 1); });
    auto* ig = new QVBoxLayout(InvoiceGroup);
    ig->addWidget(BuyerNameEdt);
    ig->addWidget(DescriptionEdt);
    ig->addWidget(ServiceRow);

    LogoLabel = new QLabel(header);
    LogoLabel->setObjectName(QStringLiteral("LogoLabel"));
    LogoLabel->setText(QStringLiteral("تولکا"));
    LogoLabel->setAlignment(Qt::AlignCenter);
    LogoLabel->setMinimumWidth(120);
    QFont logoFont = LogoLabel->font();
    logoFont.setPointSize(20);
    logoFont.setBold(true);
    LogoLabel->setFont(logoFont);

    // The two groups share the width 3 to 3, a stretch takes one more share, and the logo keeps
    // its own width at the end.
    row->addWidget(CustomerGroup, 3);
    row->addWidget(InvoiceGroup, 3);
    row->addStretch(1);
    row->addWidget(LogoLabel);
}

void TMainFrm::buildEntryStrip(QWidget* strip) {
    auto* g = new QGridLayout(strip);
    g->setContentsMargins(0, 0, 0, 0);
    GoodsNameLabel = new QLabel(strip);
    GoodsNameLabel->setObjectName(QStringLiteral("GoodsNameLabel"));
    // The count labels start with the plain texts and ShowSelected replaces them for each goods.
    PartCountLabel = new QLabel(desk::PlainPartLabel(), strip);
    PartCountLabel->setObjectName(QStringLiteral("PartCountLabel"));
    BoxCountLabel = new QLabel(desk::PlainBoxLabel(), strip);
    BoxCountLabel->setObjectName(QStringLiteral("BoxCountLabel"));
    PriceLabel = new QLabel(QStringLiteral("قیمت فروش"), strip);

    BarcodeEdt = namedEdit(QStringLiteral("BarcodeEdt"), strip);
    BarcodeEdt->setPlaceholderText(QStringLiteral("بارکد"));
    // Barcode keys go through eventFilter: Enter scans, + opens the goods search and Down moves to
    // the lines grid.
    BarcodeEdt->installEventFilter(this);
    KeepEnterMeaning(BarcodeEdt);
    GoodsSearchBtn = plainButton(QStringLiteral("جستجو"), QStringLiteral("GoodsSearchBtn"), strip);
    GoodsSearchBtn->setToolTip(QStringLiteral("F3"));
    ReloadGoodsBtn = plainButton(QStringLiteral("بارگزاری"), QStringLiteral("ReloadGoodsBtn"), strip);
    CountEdt = namedEdit(QStringLiteral("CountEdt"), strip);
    // The same count rule as the line editor: ±99999999 with three decimals, '.' as the decimal
    // point, no exponents.
    auto* countValidator = new QDoubleValidator(-99999999, 99999999, 3, CountEdt);
    countValidator->setNotation(QDoubleValidator::StandardNotation);
    countValidator->setLocale(QLocale::c());
    CountEdt->setValidator(countValidator);
    // In the count, box and price boxes a plain Enter adds the goods (eventFilter).
    CountEdt->installEventFilter(this);
    KeepEnterMeaning(CountEdt);
    BoxCountEdt = namedEdit(QStringLiteral("BoxCountEdt"), strip);
    // Whole boxes from 0 to 999999; ShowSelected disables the box for goods without boxes.
    BoxCountEdt->setValidator(new QIntValidator(0, 999999, BoxCountEdt));
    BoxCountEdt->installEventFilter(this);
    KeepEnterMeaning(BoxCountEdt);
    PriceEdt = new MoneyEdit(strip);
    PriceEdt->setObjectName(QStringLiteral("PriceEdt"));
    PriceEdt->installEventFilter(this);
    KeepEnterMeaning(PriceEdt);
    // Codes and counts typed on a Persian layout (the price box is a money box: it takes them).
    for (QLineEdit* digits : {BarcodeEdt, CountEdt, BoxCountEdt}) TakeLatinDigits(digits);
    AddBtn = plainButton(QStringLiteral("افزودن"), QStringLiteral("AddBtn"), strip);
    AddBtn->setToolTip(QStringLiteral("Enter"));
    DeleteBtn = plainButton(QStringLiteral("حذف"), QStringLiteral("DeleteBtn"), strip);
    DeleteBtn->setToolTip(QStringLiteral("Del"));

    g->addWidget(GoodsNameLabel, 0, 0, 1, 3);
    g->addWidget(PartCountLabel, 0, 3);
    g->addWidget(BoxCountLabel, 0, 4);
    g->addWidget(PriceLabel, 0, 5);
    g->addWidget(BarcodeEdt, 1, 0);
    g->addWidget(GoodsSearchBtn, 1, 1);
    g->addWidget(ReloadGoodsBtn, 1, 2);
    g->addWidget(CountEdt, 1, 3);
    g->addWidget(BoxCountEdt, 1, 4);
    g->addWidget(PriceEdt, 1, 5);
    g->addWidget(AddBtn, 1, 6);
    g->addWidget(DeleteBtn, 1, 7);
    // Only the barcode column stretches, so the spare width goes to the code box.
    g->setColumnStretch(0, 3);

    connect(GoodsSearchBtn, &QPushButton::clicked, this, &TMainFrm::GoodsSearch);
    // Downloading the goods takes a confirmation first and runs only when the hook is set.
    connect(ReloadGoodsBtn, &QPushButton::clicked, this, [this] {
        if (ShowMessageBox(QStringLiteral("عملیات بارگزاری کالاها ممکن است کمی زمان بر باشد، مایل به ادامه می باشید؟"),
                           QStringLiteral("هشدار"), true, true, MsgWarning) &&
            Hooks.downloadGoods)
            Hooks.downloadGoods(ReloadGoodsBtn);
    });
    connect(AddBtn, &QPushButton::clicked, this, &TMainFrm::AddSelected);
    connect(DeleteBtn, &QPushButton::clicked, this, &TMainFrm::DeleteCurrentLine);
}

void TMainFrm::buildMiddle() {
    // ShowTotals rewrites the title with the line count.
    LinesGroup = new QGroupBox(QStringLiteral("تعداد ردیف: 0"), this);
    LinesGroup->setObjectName(QStringLiteral("LinesGroup"));
    LinesGrid = new QTableView(LinesGroup);
    LinesGrid->setObjectName(QStringLiteral("LinesGrid"));
    LinesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One whole row at a time; CurrentLineRow and CurrentLineId read that row.
    LinesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    LinesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LinesGrid->setAlternatingRowColors(true);
    // By pixels: the line just scanned stays whole in view when the grid's height settles later.
    LinesGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    LinesGrid->verticalHeader()->hide();
    // The cashier can drag columns into a new order; LoadGridLayout on show and SaveGridLayout on
    // close keep it.
    LinesGrid->horizontalHeader()->setSectionsMovable(true);
    LinesGrid->horizontalHeader()->setSectionsClickable(true);
    QPalette pal = LinesGrid->palette();
    // Plain rows take the window colour and every other row the light colour, while selected rows
    // keep dark text.
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    pal.setColor(QPalette::AlternateBase, kRowEven);
    pal.setColor(QPalette::Highlight, kRowSelected);
    pal.setColor(QPalette::HighlightedText, kGridText);
    pal.setColor(QPalette::Text, kGridText);
    LinesGrid->setPalette(pal);
    LinesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    PlaceAmountSigns(LinesGrid);
    // The grid's keys go through eventFilter: Delete removes the line, Enter edits it, Escape goes
    // back to the barcode, and releasing Up or Down shows the line reached.
    LinesGrid->installEventFilter(this);
    KeepEnterMeaning(LinesGrid);
    connect(LinesGrid, &QWidget::customContextMenuRequested, this, [this] { ShowColumnMenu(LinesGrid, LinesGrid); });
    // A click on a column title goes to the session with that column's field name (TitleClicked).
    connect(LinesGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TMainFrm::TitleClicked);

    GroupPages = new GoodsPages(LinesGroup);
    GroupPages->onGoodsPressed = [this](qint64 id) { FastFoodBtnClick(id); };

    Splitter = new QSplitter(Qt::Horizontal, LinesGroup);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    Splitter->addWidget(GroupPages);  // right to left: the pages stand at the right
    Splitter->addWidget(LinesGrid);
    // Any extra width goes to the lines grid, not to the pages.
    Splitter->setStretchFactor(1, 1);
    // The pages' width is stored as "splitter" after each drag, and SplitterTimer reads it back on
    // the next show. The pages are rebuilt 100 ms later for their new width.
    connect(Splitter, &QSplitter::splitterMoved, this, [this] {
        WriteConfigValue(ConfigIniPath(), QStringLiteral("splitter"), QString::number(GroupPages->width()));
        PagesTimer->start();
    });
    auto* l = new QVBoxLayout(LinesGroup);
    l->addWidget(Splitter);
}

void TMainFrm::buildTotals() {
    TotalsPanel = new QWidget(this);
    TotalsPanel->setObjectName(QStringLiteral("TotalsPanel"));
    // The cards are placed by hand: this panel's Resize events reach eventFilter, which calls
    // LayoutCards.
    TotalsPanel->setFixedHeight(86);
    TotalsPanel->installEventFilter(this);

    auto card = [this](const QString& name, const QColor& fill, const QColor& border) {
        auto* c = new TRoundedCard(TotalsPanel);
        c->setObjectName(name);
        c->setColor(fill);
        c->setBorderColor(border);
        c->setBorderWidth(2.0f);
        c->setRadius(16.0f);
        return c;
    };
    // Read-only amount boxes that never take focus, so Tab and Enter skip them.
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
    // Row 0 holds the icon, the title and an extra control in columns 0 to 2. Row 1 holds the
    // amount across columns 0 to 2 and a currency label in column 3. Each currency label goes into
    // CurrencyLabels, and FormShow writes the currency name into all of them.
    auto fill = [this](TRoundedCard* c, QWidget* title, QWidget* icon, QLineEdit* amount, QWidget* extra) {
        auto* l = new QGridLayout(c);
        l->setContentsMargins(10, 6, 10, 6);
        if (icon) l->addWidget(icon, 0, 0);
        l->addWidget(title, 0, 1);
        if (extra) l->addWidget(extra, 0, 2);
        l->addWidget(amount, 1, 0, 1, 3);
        auto* currency = new QLabel(c);
        l->addWidget(currency, 1, 3);
        CurrencyLabels.append(currency);
        amount->setStyleSheet(QStringLiteral("background: transparent"));
    };

    // LayoutCards lays the visible cards out in this order: payable, tax, line discount, invoice
    // discount.
    PayableCard = card(QStringLiteral("PayableCard"), QColor(0xDC, 0xF2, 0xE8), QColor(0xCE, 0xE7, 0xDE));
    TaxCard = card(QStringLiteral("TaxCard"), QColor(0xDE, 0xEB, 0xF9), QColor(0xD7, 0xE2, 0xF1));
    LineDiscountCard = card(QStringLiteral("LineDiscountCard"), QColor(0xDC, 0xF2, 0xE8), QColor(0xCE, 0xE7, 0xDE));
    InvoiceDiscountCard = card(QStringLiteral("InvoiceDiscountCard"), QColor(0xEA, 0xEE, 0xF4), QColor(0xDA, 0xDF, 0xE6));

    PayableEdt = amountBox(QStringLiteral("PayableEdt"), PayableCard);
    fill(PayableCard, new QLabel(QStringLiteral("قابل پرداخت"), PayableCard), nullptr, PayableEdt, nullptr);

    TaxEdt = amountBox(QStringLiteral("TaxEdt"), TaxCard);
    TaxTitle = new QLabel(QStringLiteral("ارزش افزوده (0%)"), TaxCard);
    TaxTitle->setObjectName(QStringLiteral("TaxTitle"));
    // A click on the tax title toggles the tax, as the icon does (eventFilter on release).
    TaxTitle->installEventFilter(this);
    TaxTitle->setCursor(Qt::PointingHandCursor);
    TaxIcon = new QToolButton(TaxCard);
    TaxIcon->setObjectName(QStringLiteral("TaxIcon"));
    TaxIcon->setText(QStringLiteral("٪"));
    TaxIcon->setAutoRaise(true);
    TaxIcon->setFocusPolicy(Qt::NoFocus);
    connect(TaxIcon, &QToolButton::clicked, this, &TMainFrm::TaxSwitchClick);
    fill(TaxCard, TaxTitle, TaxIcon, TaxEdt, nullptr);

    LineDiscountEdt = amountBox(QStringLiteral("LineDiscountEdt"), LineDiscountCard);
    fill(LineDiscountCard, new QLabel(QStringLiteral("تخفیف ردیف"), LineDiscountCard), nullptr, LineDiscountEdt, nullptr);

    // The invoice discount is the only amount the cashier types; the other three are shown only.
    InvoiceDiscountEdt = new MoneyEdit(InvoiceDiscountCard);
    InvoiceDiscountEdt->setObjectName(QStringLiteral("InvoiceDiscountEdt"));
    InvoiceDiscountEdt->refuseNegative(sales::InvoiceDiscountInvalid(), 1);
    // The first value is set before textChanged is connected below, so it reaches no slot.
    InvoiceDiscountEdt->setValue(0);
    {
        QFont f = InvoiceDiscountEdt->font();
        f.setPointSize(14);
        f.setBold(true);
        InvoiceDiscountEdt->setFont(f);
    }
    InvoiceDiscountTitle = new QLabel(QStringLiteral("تخفیف فاکتور"), InvoiceDiscountCard);
    InvoiceDiscountTitle->setObjectName(QStringLiteral("InvoiceDiscountTitle"));
    // A click on the discount title asks for a percentage, as the % icon does.
    InvoiceDiscountTitle->installEventFilter(this);
    InvoiceDiscountTitle->setCursor(Qt::PointingHandCursor);
    PercentIcon = new QToolButton(InvoiceDiscountCard);
    PercentIcon->setObjectName(QStringLiteral("PercentIcon"));
    PercentIcon->setText(QStringLiteral("%"));
    PercentIcon->setAutoRaise(true);
    PercentIcon->setFocusPolicy(Qt::NoFocus);
    TrimIcon = new QToolButton(InvoiceDiscountCard);
    TrimIcon->setObjectName(QStringLiteral("TrimIcon"));
    TrimIcon->setText(QStringLiteral("000"));
    TrimIcon->setAutoRaise(true);
    TrimIcon->setFocusPolicy(Qt::NoFocus);
    connect(PercentIcon, &QToolButton::clicked, this, &TMainFrm::PercentConversion);
    connect(TrimIcon, &QToolButton::clicked, this, &TMainFrm::ThousandsTrimClick);
    fill(InvoiceDiscountCard, InvoiceDiscountTitle, PercentIcon, InvoiceDiscountEdt, TrimIcon);
    connect(InvoiceDiscountEdt, &QLineEdit::textChanged, this, &TMainFrm::InvoiceDiscountChanged);
}

void TMainFrm::buildButtonBar(QWidget* bar) {
    auto* l = new QHBoxLayout(bar);
    l->setContentsMargins(0, 0, 0, 0);
    SaveBtn = plainButton(QStringLiteral("(F12) ذخیره"), QStringLiteral("SaveBtn"), bar);
    // Saving stays off until ShowTotals sees at least one line.
    SaveBtn->setEnabled(false);
    FactorsBtn = plainButton(QStringLiteral("(F7) فاکتورها"), QStringLiteral("FactorsBtn"), bar);
    NewBtn = plainButton(QStringLiteral("(Ins) جدید"), QStringLiteral("NewBtn"), bar);
    HoldBtn = new QToolButton(bar);
    HoldBtn->setObjectName(QStringLiteral("HoldBtn"));
    HoldBtn->setText(QStringLiteral("(F11) ذخیره موقت"));
    // Clicking the button's main part holds or deletes the invoice (HoldOrDelete); its arrow opens
    // HeldMenu, which is refilled each time it is about to show.
    HoldBtn->setPopupMode(QToolButton::MenuButtonPopup);
    HeldMenu = new QMenu(HoldBtn);
    HoldBtn->setMenu(HeldMenu);
    OperationsBtn = plainButton(QStringLiteral("عملیات"), QStringLiteral("OperationsBtn"), bar);
    BusyIndicator = new QProgressBar(bar);
    BusyIndicator->setObjectName(QStringLiteral("BusyIndicator"));
    // A range of 0 to 0 makes the bar run as a busy animation with no progress value; SetBusy
    // shows and hides it.
    BusyIndicator->setRange(0, 0);
    BusyIndicator->setMaximumWidth(120);
    BusyIndicator->hide();
    l->addWidget(SaveBtn);
    l->addWidget(FactorsBtn);
    l->addWidget(NewBtn);
    l->addWidget(HoldBtn);
    l->addWidget(OperationsBtn);
    l->addStretch(1);
    l->addWidget(BusyIndicator);  // at the far left

    connect(SaveBtn, &QPushButton::clicked, this, &TMainFrm::SettleAndSave);
    connect(FactorsBtn, &QPushButton::clicked, this, &TMainFrm::RunRecentFactors);
    connect(NewBtn, &QPushButton::clicked, this, &TMainFrm::NewInvoice);
    HeldMenu->setObjectName(QStringLiteral("PopupMenuSaved"));
    // The menu's Show event reaches eventFilter, which places it with PlaceHeldMenu once its size
    // is known.
    HeldMenu->installEventFilter(this);
    connect(HoldBtn, &QToolButton::clicked, this, &TMainFrm::HoldOrDelete);
    connect(HeldMenu, &QMenu::aboutToShow, this, &TMainFrm::FillHeldMenu);
}

void TMainFrm::buildMenus() {
    OperationsMenu = new QMenu(this);
    OperationsMenu->setObjectName(QStringLiteral("OperationsMenu"));
    FactorSearchAct = OperationsMenu->addAction(QStringLiteral("جستجوی فاکتور"));
    FactorSearchAct->setShortcut(QKeySequence(Qt::Key_F7));
    FactorSearchAct->setShortcutContext(Qt::WidgetShortcut);  // the desk's own key handling runs F7
    WorkHoursAct = OperationsMenu->addAction(QStringLiteral("تنظیم پایان ساعت کاری"));
    // The day's report and its closing; F9 works wherever the focus is on the desk.
    QAction* dayReport = OperationsMenu->addAction(QStringLiteral("گزارش روز"));
    dayReport->setObjectName(QStringLiteral("DayReportAct"));
    dayReport->setShortcut(QKeySequence(Qt::Key_F9));
    // Added to the window as well, so F9 fires while the menu is closed.
    addAction(dayReport);
    connect(dayReport, &QAction::triggered, this, [this] {
        if (Hooks.dayReport) Hooks.dayReport(this);
    });
    OperationsMenu->addSeparator();
    PrintMenu = OperationsMenu->addMenu(QStringLiteral("چاپ"));
    DesignMenu = OperationsMenu->addMenu(QStringLiteral("طراحی"));
    OperationsMenu->addSeparator();
    PrintSettingsAct = OperationsMenu->addAction(QStringLiteral("تنظیمات چاپ"));
    PrintAfterSaveAct = OperationsMenu->addAction(QStringLiteral("چاپ بعد از ذخیره / ویرایش"));
    PrintAfterSaveAct->setObjectName(QStringLiteral("PrintAfterSaveAct"));
    PrintAfterSaveAct->setCheckable(true);
    // Set before the toggled connection below, so the stored setting is not sent back to the
    // session on start.
    PrintAfterSaveAct->setChecked(Settings().snapshot().PrintCheck != 0);

    connect(FactorSearchAct, &QAction::triggered, this, &TMainFrm::RunRecentFactors);
    connect(WorkHoursAct, &QAction::triggered, this, [this] {
        if (Hooks.workingHours) Hooks.workingHours(this);
    });
    connect(PrintSettingsAct, &QAction::triggered, this, [this] {
        if (Hooks.printSettings) Hooks.printSettings(this);
    });
    PrintMenu->setObjectName(QStringLiteral("PrintMenu"));
    DesignMenu->setObjectName(QStringLiteral("DesignMenu"));
    // The print and design submenus are rebuilt each time the menu opens.
    connect(OperationsMenu, &QMenu::aboutToShow, this, &TMainFrm::FillOperationsMenu);
    connect(PrintAfterSaveAct, &QAction::toggled, this, [this](bool on) { Apply(Session->SetPrintAfterSave(on)); });
    // The menu opens at the mouse position, not at the button.
    connect(OperationsBtn, &QPushButton::clicked, this, [this] { OperationsMenu->popup(QCursor::pos()); });
}

// --- Lifecycle -------------------------------------------------------------------------------------

void TMainFrm::showEvent(QShowEvent* e) {
    // Shows that come from the window system, such as a restore from minimised, are skipped; each
    // show by the program runs FormShow again.
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

// Runs on every non-spontaneous show and fills in what depends on the current settings: the status
// panels, the currency, whether the service row and goods pages show (only when VeskTyp is 0), the
// grid's stored layout and the session's show step. It then hands over any web draft.
void TMainFrm::FormShow() {
    platform::ActivatePersianKeyboard();
    const SettingsValues s = Settings().snapshot();
    // The id comes from the data module when there is one, otherwise from the settings snapshot.
    const qint64 tolkaId = DataModule1() ? DataModule1()->tolkaId.load() : s.tolkaId;
    StatusPanels[3]->setText(QStringLiteral("تولکا آیدی: ") + QString::number(tolkaId));
    // When the user's full name is empty, the account name is shown.
    StatusPanels[2]->setText(QStringLiteral("کاربر: ") + (s.UserNameFamily.isEmpty() ? s.AccountUser : s.UserNameFamily));
    StatusPanels[1]->setText(s.ShopName);
    ClockTick();
    LayoutCards();
    ClockTimer->start();
    const bool shop = s.VeskTyp == 0;
    ServiceRow->setVisible(shop);
    for (QLabel* l : CurrencyLabels) l->setText(s.CurrencyName);
    // The split starts at half the window; for a shop SplitterTimer may replace this with the
    // stored width.
    setPagesWidth(width() / 2);
    LoadGridLayout(LinesGrid);
    Apply(Session->Show());
    if (Hooks.openCardReaders) Hooks.openCardReaders(*Session);
    GroupPages->setVisible(shop);
    ApplyTaxView();
    if (shop) SplitterTimer->start();
    // A web draft handed over while the desk was closed becomes the invoice.
    const desk::DeskOutcome draft = Session->LoadWebDraft();
    // An Ignored outcome means there was no draft to take.
    if (draft.kind != desk::DeskOutcome::Ignored) Apply(draft);
    firstShowDone_ = true;
}

void TMainFrm::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    // Every time the desk becomes the active window, ActivatePersianKeyboard runs again.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) platform::ActivatePersianKeyboard();
}

// After construction every resize sets the split back to half the window width, so a stored
// splitter width holds until the next resize. For example, a width of 1366 gives 683 pixels to the
// pages. It also lays the cards out again and stores whether the window is maximised.
void TMainFrm::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    if (building_) return;
    setPagesWidth(static_cast<int>(RoundAmount(width() / 2.0L)));
    LayoutCards();
    writeWindowState();
}

void TMainFrm::writeWindowState() {
    // "-1" is stored when maximised and "0" otherwise; the constructor reads the same key to
    // decide whether to open maximised.
    WriteConfigValue(ConfigIniPath(), QStringLiteral("MainFrm"),
                     isMaximized() ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TMainFrm::closeEvent(QCloseEvent* e) {
    // Answering no ignores the close and the desk stays. Answering yes stops the clock, stores the
    // grid layout and hides the suggestions before closing.
    if (!ShowMessageBox(QStringLiteral("مایل به خروج از برنامه می باشید؟"), QStringLiteral("خروج"), true, true,
                        MsgWarning)) {
        e->ignore();
        return;
    }
    ClockTimer->stop();
    SaveGridLayout(LinesGrid);
    HideAddressGrid();
    QDialog::closeEvent(e);
}

void TMainFrm::keyPressEvent(QKeyEvent* e) {
    // Escape has no meaning on the desk itself; leaving is by the close box and its question.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

// The Jalali date, then the first five characters of NowTimeText, which are hours and minutes when
// it reads hh:mm:ss.
void TMainFrm::ClockTick() { StatusPanels[0]->setText(TodayJalali() + QLatin1Char(' ') + NowTimeText().left(5)); }

// Hidden cards are left out, so the visible ones share the panel's whole width in their fixed
// order, each at the panel's full height.
void TMainFrm::LayoutCards() {
    QWidget* cards[] = {PayableCard, TaxCard, LineDiscountCard, InvoiceDiscountCard};
    QList<QWidget*> visible;
    for (QWidget* c : cards)
        if (!c->isHidden()) visible.append(c);
    const auto slots_ = SplitButtonRow(TotalsPanel->width(), static_cast<int>(visible.size()));
    for (int i = 0; i < visible.size(); ++i)
        visible[i]->setGeometry(slots_[i].x, 0, slots_[i].width, TotalsPanel->height());
}

// Does nothing until the splitter has a width. The pages get w clamped to the splitter's width,
// and the grid gets the rest minus the handle, never below 0. For example, with a total of 1000
// and a handle of 5: w = 600 gives {600, 395}, and w = 1200 gives {1000, 0}.
void TMainFrm::setPagesWidth(int w) {
    const int total = Splitter->width();
    if (total <= 0) return;
    w = std::clamp(w, 0, total);
    Splitter->setSizes({w, std::max(0, total - w - Splitter->handleWidth())});
}

void TMainFrm::SetBusy(bool busy) {
    BusyIndicator->setVisible(busy);
    // Disabling the whole window also shuts out keys and clicks; SettleAndSave and HoldOrDelete
    // check isEnabled as well.
    setEnabled(!busy);
}

// --- Showing the session -----------------------------------------------------------------------------

void TMainFrm::Apply(const desk::DeskOutcome& outcome) {
    // When the outcome asks for the last line, the last row is selected; with no rows that is −1,
    // and SelectLineRow ignores it.
    if (outcome.lastLine) SelectLineRow(Session->linesModel()->rowCount() - 1);
    QWidget* target = nullptr;
    switch (outcome.focus) {
    case desk::DeskFocus::None: break;
    case desk::DeskFocus::Barcode: target = BarcodeEdt; break;
    case desk::DeskFocus::Customer: target = CustomerBox; break;
    case desk::DeskFocus::GoodsSearch: target = GoodsSearchBtn; break;
    case desk::DeskFocus::Count: target = CountEdt; break;
    case desk::DeskFocus::BoxCount: target = BoxCountEdt; break;
    case desk::DeskFocus::Price: target = PriceEdt; break;
    case desk::DeskFocus::Lines: target = LinesGrid; break;
    case desk::DeskFocus::Mobile: target = MobileEdt; break;
    case desk::DeskFocus::InvoiceDiscount: target = InvoiceDiscountEdt; break;
    }
    // DeskFocus::None leaves the focus where it is.
    if (!target) return;
    target->setFocus();
    // Line edits, MoneyEdit boxes included, get their whole text selected so the next key replaces
    // it; the customer combo and the search button only take focus.
    if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->selectAll();
}

void TMainFrm::ShowHeader() {
    const desk::InvoiceHeader& h = Session->header();
    // rendering_ keeps the row change from going back to the session as a customer choice.
    rendering_ = true;
    CustomerBox->setCurrentIndex(Session->customerRow(h.customerId));
    rendering_ = false;
    // Each box takes the session's text only when it differs, so a typed box keeps its caret.
    auto put = [](QLineEdit* e, const QString& t) {
        if (e->text() != t) e->setText(t);
    };
    put(MobileEdt, h.mobile);
    put(AddressEdt, h.address);
    put(BuyerNameEdt, h.buyerName);
    put(DescriptionEdt, h.description);
    put(FishNoEdt, h.receiptNo);
    put(TableNoEdt, h.tableNo);
    // The receipt number can be typed only when the session says so.
    FishNoEdt->setEnabled(h.receiptNoEditable);
    GuestCountSpin->setValue(h.guestCount);
    // The session's send types start at 1 and the combo's rows at 0.
    SendTypeCombo->setCurrentIndex(h.sendType - 1);
    AddressModel->setStringList(Session->addresses());
    SaveBtn->setText(Session->saveCaption());
    setWindowTitle(Session->caption());
    HoldBtn->setText(Session->holdCaption());
}

void TMainFrm::ShowTotals() {
    if (keeping_) {
        keeping_ = false;
        desk::WorkingLinesModel* lines = Session->linesModel();
        int row = -1;
        for (int r = 0; r < lines->rowCount() && row < 0; ++r)
            if (lines->lineIdAt(r) == keptLineId_) row = r;
        if (row < 0 && lines->rowCount() > 0) row = std::clamp(keptRow_, 0, lines->rowCount() - 1);
        SelectLineRow(row);
    }
    // The columns widen to their contents, so the amounts grow with the totals.
    WidenColumnsToContent(LinesGrid);
    const desk::DeskTotals& t = Session->totals();
    PayableEdt->setText(AmountText(Session->payable()));
    LineDiscountEdt->setText(AmountText(t.lineDiscountTotal));
    TaxEdt->setText(AmountText(t.DeskTaxTotal));
    LinesGroup->setTitle(QStringLiteral("تعداد ردیف: ") + QString::number(t.lineCount));
    // Saving needs at least one line.
    SaveBtn->setEnabled(t.lineCount > 0);
    HoldBtn->setProperty("linesPresent", t.lineCount > 0 ? 1 : 0);
    // The box is written only when it differs from the session, and under rendering_ so
    // InvoiceDiscountChanged does not send it back.
    if (InvoiceDiscountEdt->value() != Session->invoiceDiscount()) {
        rendering_ = true;
        InvoiceDiscountEdt->setValue(Session->invoiceDiscount());
        rendering_ = false;
    }
    ApplyTaxView();
}

void TMainFrm::ShowCustomers() {
    rendering_ = true;
    // A reset model can change the shown column, so column 1 is set again before the session's
    // customer is selected.
    CustomerBox->setModelColumn(1);
    CustomerBox->setCurrentIndex(Session->customerRow(Session->header().customerId));
    rendering_ = false;
}

void TMainFrm::ApplyTaxView() {
    const desk::TaxSwitchView& tax = Session->tax();
    // Both the label and the strike-out come from the session's tax view.
    TaxTitle->setText(tax.label);
    QFont f = TaxTitle->font();
    f.setStrikeOut(tax.struckOut);
    TaxTitle->setFont(f);
}

// --- Invoice -----------------------------------------------------------------------------------------

void TMainFrm::ClearForm() {
    // The barcode box is emptied before the session clears the invoice, so a leftover code is not
    // kept for the new one.
    BarcodeEdt->clear();
    Apply(Session->Clear());
}

void TMainFrm::RefreshLines(bool toLast) {
    Apply(Session->Refresh());
    // When toLast is set, the last line is selected after the outcome is applied, whatever line
    // the refresh kept.
    if (toLast) SelectLineRow(Session->linesModel()->rowCount() - 1);
}

void TMainFrm::SelectLineRow(int row) {
    if (row < 0) return;
    desk::WorkingLinesModel* lines = Session->linesModel();
    int column = 0;
    while (column < lines->columnCount() && LinesGrid->isColumnHidden(column)) ++column;
    LinesGrid->setCurrentIndex(lines->index(row, column));
    // Inside a refresh the grid has not laid its rows out yet: bring the line into view once it has.
    QTimer::singleShot(0, LinesGrid, [grid = LinesGrid] {
        if (grid->currentIndex().isValid()) grid->scrollTo(grid->currentIndex());
    });
}

int TMainFrm::CurrentLineRow() const {
    const QModelIndex i = LinesGrid->currentIndex();
    // −1 when no line is current.
    return i.isValid() ? i.row() : -1;
}

qint64 TMainFrm::CurrentLineId() const { return Session->linesModel()->lineIdAt(CurrentLineRow()); }

void TMainFrm::InvoiceDiscountChanged() {
    // Values set while building or by the code itself (rendering_) do not go to the session.
    if (building_ || rendering_) return;
    const desk::DeskOutcome out = Session->SetDiscount(InvoiceDiscountEdt->value());
    // A refused discount is not left in the box: the box is set back to the session's value, under
    // rendering_ so this slot is not re-entered.
    if (out.kind == desk::DeskOutcome::Refused) {
        // The box shows the discount that stands.
        rendering_ = true;
        InvoiceDiscountEdt->setValue(Session->invoiceDiscount());
        rendering_ = false;
    }
    Apply(out);
}

void TMainFrm::PercentConversion() {
    // Nothing happens unless the session offers a percentage conversion now.
    if (!Session->PercentConversionOffered()) return;
    BackToDesk back{this};
    bool ok = false;
    const QString answer =
        AskText(this, QStringLiteral("تبدیل درصد تخفیف"), QStringLiteral("لطفا درصد تخفیف را وارد نمایید"), &ok);
    // Cancelling the question changes nothing. Otherwise the answer goes to the session as typed
    // text, and the session reads it.
    if (!ok) return;
    Apply(Session->DiscountFromPercent(answer));
}

void TMainFrm::ThousandsTrimClick() { Apply(Session->ThousandsTrim()); }

void TMainFrm::TaxSwitchClick() { Apply(Session->ToggleTax()); }

void TMainFrm::SettleAndSave() {
    // Does nothing while the desk is busy or when no settlement hook is set.
    if (!isEnabled() || !Hooks.settle) return;
    const desk::SettlementInput input = Session->Settlement();
    // A refused settlement shows its toast for the given seconds, then applies a Refused outcome
    // that moves focus to the box named in the refusal. No dialog opens.
    if (input.refusal) {
        ShowMyToast(static_cast<quint8>(input.refusal->seconds), input.refusal->text);
        Apply({desk::DeskOutcome::Refused, input.refusalFocus, input.refusal->text});
        return;
    }
    std::optional<sales::SettlementState> split;
    const desk::DeskOutcome dialog = Session->Guard("Settlement", [&] {
        BackToDesk back{this};  // the next scan must reach the desk again
        split = Hooks.settle(this, *Session, input);
        return desk::DeskOutcome{};
    });
    // Stops when the guarded dialog did not finish or the hook returned no split (the cashier
    // cancelled); nothing is saved then.
    if (!dialog.done() || !split) return;
    // The desk is disabled while Save runs, so no key or click starts a second save.
    SetBusy(true);
    sales::SavedFactor saved;
    const desk::DeskOutcome out = Session->Save(*split, sales::SaleClock::Now(), &saved);
    SetBusy(false);
    if (out.done()) BarcodeEdt->clear();
    // The desk was disabled meanwhile (and an error box may have been up): the keyboard comes back
    // to the box the outcome names.
    activateWindow();
    Apply(out);
    // Printing follows only a completed save with a nonzero factor id, with the print-after-save
    // setting read fresh at this moment, and with a print hook set.
    if (out.done() && saved.id != 0 && Settings().snapshot().PrintCheck != 0 && Hooks.printFactor)
        Apply(Session->Guard("PrintFactor", [&] {
            Hooks.printFactor(saved.id, 0);
            return desk::DeskOutcome{};
        }));
}

// --- Held invoices -----------------------------------------------------------------------------------

void TMainFrm::HoldOrDelete() {
    // The same busy check as saving, so F11 does nothing while a save runs.
    if (!isEnabled()) return;
    const desk::DeskOutcome out = Session->HoldOrDelete();
    // After a hold or delete the barcode box is emptied for the next invoice.
    if (out.done()) BarcodeEdt->clear();
    Apply(out);
}

void TMainFrm::FillHeldMenu() {
    // The menu is rebuilt from the session each time it opens. Each action keeps its held
    // invoice's id by value, and only ticked items are checkable.
    HeldMenu->clear();
    for (const desk::HeldInvoiceItem& item : Session->HeldInvoices()) {
        QAction* a = HeldMenu->addAction(item.label);
        a->setCheckable(item.ticked);
        a->setChecked(item.ticked);
        a->setData(item.id);
        if (item.id == 0) continue;  // the empty-list item does nothing
        const qint64 id = item.id;
        connect(a, &QAction::triggered, this, [this, id] {
            const desk::DeskOutcome out = Session->ResumeHeld(id);
            // A resumed invoice starts with an empty barcode box.
            if (out.done()) BarcodeEdt->clear();
            Apply(out);
        });
    }
}

// Called when the menu shows, once its size is known. For example, with the button's right edge at
// global x 900 and its top at y 700, a 200 × 150 menu is moved to (700, 550).
void TMainFrm::PlaceHeldMenu() {
    // The drop-down opens upward, its right edge on the button's (the desk is right to left).
    const QPoint corner = HoldBtn->mapToGlobal(QPoint(HoldBtn->width(), 0));
    HeldMenu->move(corner.x() - HeldMenu->width(), corner.y() - HeldMenu->height());
}

// --- Operations menu ---------------------------------------------------------------------------------

void TMainFrm::FillOperationsMenu() {
    PrintMenu->clear();
    DesignMenu->clear();
    // The print submenu is shown only for a saved factor, one with a nonzero FactorID, and only
    // when a hook can fill it.
    const bool savedFactor = Session->marks().FactorID != 0;
    PrintMenu->menuAction()->setVisible(savedFactor && Hooks.fillPrintMenu);
    // The hooks fill the submenus inside Session->Guard.
    Apply(Session->Guard("PrintMenu", [&] {
        if (savedFactor && Hooks.fillPrintMenu) Hooks.fillPrintMenu(*Session, PrintMenu);
        if (Hooks.fillDesignMenu) Hooks.fillDesignMenu(this, *Session, DesignMenu);
        return desk::DeskOutcome{};
    }));
}

// --- Status bar --------------------------------------------------------------------------------------

void TMainFrm::ShowSyncStatus() {
    // The backlog button is always on the status bar but hidden until there is something pending
    // or failed.
    UploadBacklogBtn = new QToolButton(StatusBar);
    UploadBacklogBtn->setObjectName(QStringLiteral("UploadBacklog"));
    UploadBacklogBtn->setAutoRaise(true);
    UploadBacklogBtn->hide();
    StatusBar->addPermanentWidget(UploadBacklogBtn);
    TDataModule1* dm = DataModule1();
    // Without a data module there are no sync updates and no first count, so the button stays
    // hidden.
    if (!dm) return;
    // An empty desk text clears the message; any other text shows without a timeout, replacing the
    // message before it.
    connect(dm, &TDataModule1::syncStatus, this, [this](const QString&, const QString& deskText) {
        if (deskText.isEmpty()) StatusBar->clearMessage();
        else StatusBar->showMessage(deskText + QStringLiteral(" ..."));
    });
    // The button shows when pending + failed > 0 and turns red when any upload failed. For
    // example, 3 pending and 0 failed shows it in the normal colour.
    auto show = [this](UploadBacklog b) {
        UploadBacklogBtn->setText(UploadBacklogText(b));
        UploadBacklogBtn->setVisible(b.pending + b.failed > 0);
        UploadBacklogBtn->setStyleSheet(b.failed > 0 ? QStringLiteral("color: red;") : QString());
    };
    // The first count is read from the database now; a database error is logged and the button
    // stays hidden until the data module reports a count.
    try {
        show(CountUploadBacklog(Session->context().db));
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("UploadBacklog> ") + e.text());
    }
    // The lambda is copied into the connection, and every later count from the data module goes
    // through it.
    connect(dm, &TDataModule1::uploadBacklog, this, [show](int pending, int failed) { show({pending, failed}); });
    connect(UploadBacklogBtn, &QToolButton::clicked, this, [] {
        // Uploads are synced again only when the failed ones were queued for resending.
        if (auto* m = DataModule1(); m && ResendFailedUploads()) m->syncFactors();
    });
}

void TMainFrm::OpenByReceiptNo() {
    const desk::DeskOutcome out = Session->OpenByReceiptNo(FishNoEdt->text());
    // An Ignored outcome means no factor opened: the desk beeps and flashes the receipt box red
    // and white, and focus stays in the box.
    if (out.kind == desk::DeskOutcome::Ignored) {
        platform::Beep();
        FlashControl(FishNoEdt, QColor(Qt::red), QColor(Qt::white));
        return;
    }
    Apply(out);
}

// --- Customer ------------------------------------------------------------------------------------------

void TMainFrm::ReloadCustomers() { Apply(Session->ReloadCustomers()); }

void TMainFrm::MobileLookup(bool withMessages) {
    // withMessages selects the session's lookup that reports to the cashier; the silent one runs
    // when the mobile box loses focus.
    desk::DeskOutcome out = Session->MobileLookup(withMessages);
    if (out.done()) out.focus = desk::DeskFocus::Barcode;  // the customer is chosen: back to scanning
    Apply(out);
}

void TMainFrm::SetDefaultCustomerClick() { Apply(Session->SetDefaultCustomer()); }

void TMainFrm::CustomerSearch() {
    // The dialog lives in an inner scope, so it is gone and the desk active again before the
    // session chooses the customer. Closing without a pick returns Ignored.
    Apply(Session->Guard("CustomerSearch", [&] {
        std::optional<qint64> picked;
        {
            BackToDesk back{this};
            TSearchCusFrm dlg(Session->context().db, this);
            dlg.exec();
            if (dlg.Picked) picked = dlg.PickedId;
        }
        if (!picked) return desk::DeskOutcome{desk::DeskOutcome::Ignored};
        desk::DeskOutcome out = Session->ChooseCustomer(*picked);
        if (out.done()) out.focus = desk::DeskFocus::Barcode;  // the customer is chosen: back to scanning
        return out;
    }));
}

void TMainFrm::FilterAddresses() {
    // The session filters its addresses by the typed text, and the grid shows the result only
    // while the address box has focus and there is at least one suggestion.
    Session->FilterAddresses(AddressEdt->text());
    AddressModel->setStringList(Session->addresses());
    if (AddressEdt->hasFocus() && AddressModel->rowCount() > 0) PlaceAddressGrid();
    else HideAddressGrid();
}

void TMainFrm::PlaceAddressGrid() {
    // Just under the address box, in front of everything.
    const QPoint at = AddressEdt->mapTo(this, QPoint(0, AddressEdt->height()));
    // The grid is at least 330 pixels wide and 120 high: under a 250-pixel address box it is 330
    // wide.
    AddressGrid->setGeometry(at.x(), at.y(), std::max(AddressEdt->width(), 330), 120);
    AddressGrid->setColumnWidth(0, 310);
    AddressGrid->raise();
    AddressGrid->show();
}

void TMainFrm::HideAddressGrid() { AddressGrid->hide(); }

// --- Goods -------------------------------------------------------------------------------------------------

void TMainFrm::ShowSelected(bool withBarcode) {
    const desk::SelectedStuff& s = Session->selected();
    // The barcode box is rewritten only when asked, so a code still being typed is not
    // overwritten.
    if (withBarcode) BarcodeEdt->setText(s.barcode);
    PriceEdt->setValue(s.price);
    GoodsNameLabel->setText(s.name);
    PartCountLabel->setText(s.partLabel);
    BoxCountLabel->setText(s.boxLabel);
    CountEdt->setText(countText(s.count));
    BoxCountEdt->setText(QString::number(s.boxes));
    // The box count can be typed only for goods sold in boxes (countInBox other than 0).
    BoxCountEdt->setEnabled(s.countInBox != 0);
}

void TMainFrm::ReadPanel() {
    const desk::SelectedStuff& s = Session->selected();
    // Boxes are read while the box is enabled or the selected goods has boxes, and are 0
    // otherwise. A count that cannot be read becomes 0.
    const int boxes = BoxCountEdt->isEnabled() || s.countInBox != 0 ? BoxCountEdt->text().toInt() : 0;
    Session->setPanel(TextToReal(CountEdt->text(), 0), boxes, PriceEdt->value());
}

void TMainFrm::AddSelected() {
    // The typed count, boxes and price go to the session before it adds the goods.
    ReadPanel();
    Apply(Session->AddSelected());
}

void TMainFrm::BarcodePick() {
    const desk::DeskOutcome out = Session->Scan(BarcodeEdt->text());
    // For this outcome the desk moves to the lines grid and shows the current line in the entry
    // strip instead of applying the outcome.
    if (out.kind == desk::DeskOutcome::Ignored && out.focus == desk::DeskFocus::Lines) {
        LinesGrid->setFocus();
        StuffViewCell();
        return;
    }
    Apply(out);
}

// A goods button on the group pages picks that goods by its key.
void TMainFrm::FastFoodBtnClick(qint64 goodsId) { Apply(Session->PickGoods(goodsId)); }

void TMainFrm::GoodsSearch() {
    // The search opens only once a customer is shown; otherwise a 4-second toast asks for one.
    if (Session->customerText().trimmed().isEmpty()) {
        ShowMyToast(4, QStringLiteral("لطفا مشتری را انتخاب نمایید"));
        return;
    }
    Apply(Session->Guard("GoodsSearch", [&] {
        std::optional<desk::SelectedStuff> picked;
        {
            // The dialog lives in an inner scope, so it is closed and the desk active before the
            // session takes the pick. Without a pick the session gets its current goods with the
            // flag false.
            BackToDesk back{this};
            TSearchStuffFrm dlg(Session->context().db, this);  // loads the search index
            dlg.exec();
            if (dlg.Picked) picked = dlg.Selected;
        }
        return Session->TakeSearchPick(picked ? *picked : Session->selected(), picked.has_value());
    }));
}

void TMainFrm::fetchScrollBoxBtns() {
    // Only a shop (VeskTyp 0) has goods pages; other kinds never build them.
    if (Session->veskTyp() != 0) return;
    Apply(Session->Guard("fetchScrollBoxBtns", [&] {
        GroupPages->fetchScrollBoxBtns(Session->context().db);
        return desk::DeskOutcome{};
    }));
}

// --- Working lines --------------------------------------------------------------------------------------------

void TMainFrm::StuffViewCell() {
    // The barcode box is emptied so it does not stand beside the line being shown.
    BarcodeEdt->clear();
    Apply(Session->ViewLine(CurrentLineId()));
}

void TMainFrm::DeleteCurrentLine() {
    const desk::DeskOutcome out = Session->Delete(CurrentLineId());
    // A refused or failed delete leaves the strip as it was. After a delete, the line now current
    // is shown first and the outcome applied after, so the outcome's focus wins.
    if (!out.done()) return;
    StuffViewCell();
    Apply(out);
}

void TMainFrm::OneUnitLess() {
    Apply(Session->OneUnitLess(CurrentLineId()));
}

void TMainFrm::TitleClicked(int logicalIndex) {
    // The column's field name comes from the header through the same role the column layouts use.
    const QString field =
        Session->linesModel()->headerData(logicalIndex, Qt::Horizontal, desk::WorkingLinesModel::FieldRole).toString();
    Apply(Session->TitleClicked(field, CurrentLineId()));
}

void TMainFrm::EditCurrentLine() {
    Apply(Session->Guard("StuffListEdit", [&] {
        // The line is read fresh by the current line's ID; if none is found, no dialog opens and
        // the outcome is Ignored.
        const auto line = desk::ReadLine(Session->context(), CurrentLineId());
        if (!line) return desk::DeskOutcome{desk::DeskOutcome::Ignored};
        {
            BackToDesk back{this};
            TStuffListEditFrm dlg(Session->context(), Session->tax().state, *line, this);
            dlg.exec();
        }
        // The session is told which line changed by the ID read before the dialog, not by the row
        // current after it.
        return Session->LineEdited(line->ID);
    }));
}

void TMainFrm::NewInvoice() {
    if (ShowMessageBox(QStringLiteral("مایل به پاک کردن فرم می باشید؟"), QStringLiteral("هشدار"), true, true, MsgWarning))
        ClearForm();
}

void TMainFrm::RunRecentFactors() {
    // The disabled action marks a run in progress, so F7 and the button do nothing while the
    // recent factors are open. Both are enabled again after the guarded call returns.
    if (!Hooks.recentFactors || !FactorSearchAct->isEnabled()) return;
    BackToDesk back{this};
    FactorSearchAct->setEnabled(false);
    FactorsBtn->setEnabled(false);
    Apply(Session->Guard("RecentFactors", [&] {
        Hooks.recentFactors(this, *Session);
        return desk::DeskOutcome{};
    }));
    FactorSearchAct->setEnabled(true);
    FactorsBtn->setEnabled(true);
}

// --- Keys ----------------------------------------------------------------------------------------------------

bool TMainFrm::handleDeskKey(QKeyEvent* k) {
    // The keypad mark is masked out, so keypad and main keys act alike. Ctrl+Enter adds the
    // selected goods and Ctrl+Del takes one unit off the current line; any other Ctrl key and any
    // other modifier are left alone. These keys must match the ones DeskKeysFilter claims from
    // shortcuts.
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

bool TMainFrm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // These four checks never consume the event; it still reaches the widget afterwards.
    if (watched == TotalsPanel && type == QEvent::Resize) LayoutCards();
    if (watched == HeldMenu && type == QEvent::Show) PlaceHeldMenu();
    if ((watched == TaxTitle) && type == QEvent::MouseButtonRelease) TaxSwitchClick();
    if ((watched == InvoiceDiscountTitle) && type == QEvent::MouseButtonRelease) PercentConversion();

    if (type == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString text = k->text();
        if (watched == BarcodeEdt) {
            if (isEnter(k)) {
                BarcodePick();
                return true;
            }
            if (text == QLatin1String("+")) {
                GoodsSearch();
                return true;
            }
            if (k->key() == Qt::Key_Down) {
                LinesGrid->setFocus();
                return true;
            }
        } else if (watched == CountEdt || watched == BoxCountEdt || watched == PriceEdt) {
            if (isPlainEnter(k)) {
                AddSelected();
                return true;
            }
        } else if (watched == LinesGrid) {
            // Delete with no modifier at all removes the current line.
            if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier) {
                DeleteCurrentLine();
                return true;
            }
            if (isPlainEnter(k)) {
                EditCurrentLine();
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                BarcodeEdt->setFocus();
                return true;
            }
        } else if (watched == CustomerBox) {
            if (text == QLatin1String("+")) {
                CustomerSearch();
                return true;
            }
            // Index −1 empties the box; with rendering_ false the change goes to the session as a
            // customer choice.
            if (k->key() == Qt::Key_Delete) {
                CustomerBox->setCurrentIndex(-1);
                return true;
            }
        } else if (watched == MobileEdt) {
            if (isEnter(k)) {
                MobileLookup(true);
                return true;
            }
            if (text == QLatin1String("+")) {
                CustomerSearch();
                return true;
            }
            // A printable character that the mobile rule refuses beeps and is dropped; keys with
            // no printable text, such as Backspace and the arrows, pass through.
            if (!text.isEmpty() && text.at(0).isPrint() && !desk::MobileKeyAccepted(text.at(0))) {
                platform::Beep();
                return true;
            }
        } else if (watched == AddressEdt) {
            if (k->key() == Qt::Key_Down && AddressGrid->isVisible()) {
                AddressGrid->setFocus();
                // When the grid has no current row, the first suggestion becomes current, so Enter
                // has something to take.
                if (!AddressGrid->currentIndex().isValid()) AddressGrid->setCurrentIndex(AddressModel->index(0, 0));
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                HideAddressGrid();
                return true;
            }
        } else if (watched == AddressGrid) {
            if (isEnter(k)) {
                // The chosen address replaces the box's text, and focus goes back to the box with
                // its text selected.
                AddressEdt->setText(AddressModel->data(AddressGrid->currentIndex()).toString());
                AddressEdt->setFocus();
                AddressEdt->selectAll();
                HideAddressGrid();
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                HideAddressGrid();
                return true;
            }
        } else if (watched == FishNoEdt) {
            if (isEnter(k)) {
                OpenByReceiptNo();
                return true;
            }
        }
    } else if (type == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Only a real release, not one repeated while the key is held, shows the line reached, so
        // holding Down shows just the last line.
        if (watched == LinesGrid && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && !k->isAutoRepeat())
            StuffViewCell();
        else if (watched == AddressEdt && k->key() != Qt::Key_Down && k->key() != Qt::Key_Escape)
            FilterAddresses();
    } else if (type == QEvent::FocusIn) {
        // The suggestions open on entering the address box only when a customer is shown and there
        // are any.
        if (watched == AddressEdt && !Session->customerText().trimmed().isEmpty() && AddressModel->rowCount() > 0)
            PlaceAddressGrid();
    } else if (type == QEvent::FocusOut) {
        if (watched == MobileEdt) {
            // A silent lookup runs when the focus leaves the mobile box; only a Failed outcome is
            // applied, so a quiet miss neither moves the focus nor shows anything.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Leaving the box (not a window or pop-up switch) looks the number up silently.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                const desk::DeskOutcome out = Session->MobileLookup(false);
                if (out.kind == desk::DeskOutcome::Failed) Apply(out);
            }
        } else if (watched == AddressEdt) {
            // The grid stays open while focus moves between the address box and the grid, and
            // hides once it goes anywhere else.
            if (QApplication::focusWidget() != AddressGrid) HideAddressGrid();
        } else if (watched == AddressGrid) {
            if (QApplication::focusWidget() != AddressEdt) HideAddressGrid();
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolka
