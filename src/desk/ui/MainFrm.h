#pragma once
// TMainFrm ("فاکتور تولکا"): the invoice desk. A thin window: it collects its boxes, calls the
// desk's logic (src/desk) and shows the answer. Work built elsewhere (settlement and save, held
// invoices, recent factors, printing, downloads, receipt numbers) plugs in through DeskHooks.
#include "desk/DeskInvoice.h"
#include "desk/DeskTypes.h"
#include "desk/InvoiceDiscount.h"
#include "desk/WorkingLines.h"

#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QSqlQueryModel;
class QStatusBar;
class QStringListModel;
class QTableView;
class QTimer;
class QToolButton;

namespace tolka {

class GoodsPages;
class MoneyEdit;
class TMainFrm;
class TRoundedCard;

namespace desk {
class CustomerListModel;
class WorkingLinesModel;
}

// Entry points that later work fills. A hook left empty makes its key, button or item do
// nothing; none of them is needed for building an invoice.
struct DeskHooks {
    std::function<void(TMainFrm&)> recentFactors;    // F7, the factors button, "جستجوی فاکتور" (modal)
    std::function<void(TMainFrm&)> holdInvoice;      // F11
    std::function<void(TMainFrm&)> settleAndSave;    // F12, the save button
    std::function<void(TMainFrm&, QMenu*)> fillHeldInvoices;  // the hold button's drop-down
    std::function<void(TMainFrm&, QMenu*)> fillPrintMenu;     // "چاپ"
    std::function<void(TMainFrm&, QMenu*)> fillDesignMenu;    // "طراحی"
    std::function<void(TMainFrm&)> workingHours;     // "تنظیم پایان ساعت کاری" (modal)
    std::function<void(TMainFrm&)> printSettings;    // "تنظیمات چاپ" (modal)
    std::function<void(TMainFrm&, QPushButton*)> downloadGoods;      // after the question
    std::function<void(TMainFrm&, QPushButton*)> downloadCustomers;  // after the question
    std::function<QString(TMainFrm&)> proposeReceiptNo;  // GetNewFishNo, by ClearForm
    std::function<void(TMainFrm&)> openByReceiptNo;      // Enter in the receipt-number box
    std::function<void(TMainFrm&)> openCardReaders;      // when the desk is shown
    std::function<void(TMainFrm&)> loadWebDrafts;        // when the desk is shown
};

// The hooks every new desk starts with; the program registers them at start.
DeskHooks& DefaultDeskHooks();

class TMainFrm : public QDialog {
    Q_OBJECT
public:
    explicit TMainFrm(QWidget* parent = nullptr);
    ~TMainFrm() override;

    DeskHooks Hooks;

    // --- State -------------------------------------------------------------------------------
    desk::DeskContext Ctx;            // store, DeviceGUID, user, tax percent, clock
    quint8 VeskTyp = 0;
    desk::SelectedStuff Selected;     // the goods in the entry panel
    desk::TaxSwitchView Tax;          // TaxSwitch, WithoutTax and the tax label
    desk::DeskTotals Totals;          // as CalcList found them
    qint64 ShownPayable = 0;
    desk::DeskMarks Marks;
    qint64 DefaultCustomer = -1;

    // --- Operations ----------------------------------------------------------------------------
    void ClearForm();
    void CalcList();
    void StuffViewCell();
    void fetchScrollBoxBtns();
    void FastFoodBtnClick(qint64 goodsId);
    void AddSelected();                 // the add button, Enter in count/box/price, Ctrl+Enter
    void BarcodePick();                 // Enter in the barcode box
    void GoodsSearch();                 // F3
    void CustomerSearch();              // F5
    void NewInvoice();                  // Ins: asks, then ClearForm
    void DeleteCurrentLine();           // Del in the grid, the delete button
    void OneUnitLess();                 // Ctrl+Del
    void EditCurrentLine();             // Enter or a double click in the grid
    bool MobileLookup(bool withMessages);
    void SetDefaultCustomerClick();
    void PercentConversion();
    void ThousandsTrimClick();
    void TaxSwitchClick();

    qint64 CustomerKey() const;         // -1 when none
    void SetCustomerKey(qint64 id);
    bool CustomerShown() const;
    void ReloadCustomers();             // after a customer download
    void RefreshLines(bool toLast = false);
    int CurrentLineRow() const;
    qint64 InvoiceDiscount() const;
    void SetInvoiceDiscount(qint64 v);
    desk::DeskInvoice Invoice() const;  // the boxes, for the save
    void SetBusy(bool busy);            // the save's indicator; disables the desk meanwhile

    // --- Controls --------------------------------------------------------------------------------
    QGroupBox* CustomerGroup = nullptr;
    QComboBox* CustomerBox = nullptr;
    QPushButton* CustomerSearchBtn = nullptr;
    QPushButton* NewCustomerBtn = nullptr;
    QPushButton* ReloadCustomersBtn = nullptr;
    QPushButton* DefaultCustomerBtn = nullptr;
    QLineEdit* MobileEdt = nullptr;
    QPushButton* MobileFindBtn = nullptr;
    QLineEdit* AddressEdt = nullptr;
    QTableView* AddressGrid = nullptr;

    QGroupBox* InvoiceGroup = nullptr;
    QLineEdit* BuyerNameEdt = nullptr;
    QLineEdit* DescriptionEdt = nullptr;
    QWidget* ServiceRow = nullptr;
    QLineEdit* FishNoEdt = nullptr;
    QLineEdit* TableNoEdt = nullptr;
    QSpinBox* GuestCountSpin = nullptr;
    QComboBox* SendTypeCombo = nullptr;
    QLabel* LogoLabel = nullptr;

    QLabel* GoodsNameLabel = nullptr;
    QLabel* PartCountLabel = nullptr;
    QLabel* BoxCountLabel = nullptr;
    QLabel* PriceLabel = nullptr;
    QLineEdit* BarcodeEdt = nullptr;
    QPushButton* GoodsSearchBtn = nullptr;
    QPushButton* ReloadGoodsBtn = nullptr;
    QLineEdit* CountEdt = nullptr;
    QLineEdit* BoxCountEdt = nullptr;
    MoneyEdit* PriceEdt = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;

    QGroupBox* LinesGroup = nullptr;
    QSplitter* Splitter = nullptr;
    QTableView* LinesGrid = nullptr;
    GoodsPages* GroupPages = nullptr;

    QWidget* TotalsPanel = nullptr;
    TRoundedCard* PayableCard = nullptr;
    TRoundedCard* TaxCard = nullptr;
    TRoundedCard* LineDiscountCard = nullptr;
    TRoundedCard* InvoiceDiscountCard = nullptr;
    QLineEdit* PayableEdt = nullptr;
    QLineEdit* TaxEdt = nullptr;
    QLineEdit* LineDiscountEdt = nullptr;
    MoneyEdit* InvoiceDiscountEdt = nullptr;
    QLabel* TaxTitle = nullptr;
    QToolButton* TaxIcon = nullptr;
    QLabel* InvoiceDiscountTitle = nullptr;
    QToolButton* PercentIcon = nullptr;
    QToolButton* TrimIcon = nullptr;
    QList<QLabel*> CurrencyLabels;

    QPushButton* SaveBtn = nullptr;
    QPushButton* FactorsBtn = nullptr;
    QPushButton* NewBtn = nullptr;
    QToolButton* HoldBtn = nullptr;
    QMenu* HeldMenu = nullptr;
    QPushButton* OperationsBtn = nullptr;
    QProgressBar* BusyIndicator = nullptr;

    QMenu* OperationsMenu = nullptr;
    QAction* FactorSearchAct = nullptr;
    QAction* WorkHoursAct = nullptr;
    QMenu* PrintMenu = nullptr;
    QMenu* DesignMenu = nullptr;
    QAction* PrintSettingsAct = nullptr;
    QAction* PrintAfterSaveAct = nullptr;

    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanels[4] = {};
    QTimer* ClockTimer = nullptr;
    QTimer* SplitterTimer = nullptr;   // applies "splitter" 100 ms after showing
    QTimer* PagesTimer = nullptr;      // builds the group pages 100 ms later

    desk::WorkingLinesModel* LinesModel = nullptr;
    desk::CustomerListModel* CustomersModel = nullptr;
    QStringListModel* AddressModel = nullptr;

signals:
    // The hold button is told whether the invoice has lines.
    void linesPresenceChanged(bool present);

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(QWidget* header);
    void buildEntryStrip(QWidget* strip);
    void buildMiddle();
    void buildTotals();
    void buildButtonBar(QWidget* bar);
    void buildMenus();
    void FormShow();
    void ClockTick();
    void LayoutCards();
    void CustomerChanged();
    void ShowSelected(bool withBarcode);
    void ReadPanel();
    void ApplyTaxView();
    void FilterAddresses();
    void PlaceAddressGrid();
    void HideAddressGrid();
    void InvoiceDiscountChanged();
    void RunRecentFactors();
    void TitleClicked(int logicalIndex);
    void SelectLineRow(int row);
    bool handleDeskKey(QKeyEvent* key);
    void setPagesWidth(int width);
    void writeWindowState();

    QList<qint64> lastLineIds_;
    bool building_ = true;
    bool firstShowDone_ = false;
};

}  // namespace tolka
