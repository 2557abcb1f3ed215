#pragma once
// DeskWindow ("فاکتور تولکا"): the invoice desk. A thin window: layout, colours and keys; it reads
// its boxes into the desk's session (desk::DeskSession), calls its operations and shows what the
// session reports. Work of other subsystems plugs in through DeskHooks.
#include "desk/DeskSession.h"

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
class DeskWindow;
class RoundedCard;

namespace desk {
class CustomerListModel;
class WorkingLinesModel;
}

// What the desk needs from outside itself: dialogs of other subsystems, printing, downloads and
// card readers. The program registers them at start; a hook left empty makes its key, button
// or item do nothing, and none of them is needed for building an invoice.
struct DeskHooks {
    // The settlement dialog: the split the cashier confirmed, nothing when cancelled.
    std::function<std::optional<sales::SettlementState>(QWidget* parent, desk::DeskSession&,
                                                        const desk::SettlementInput&)>
        settle;
    std::function<void(QWidget* parent, desk::DeskSession&)> recentFactors;  // F7 (modal)
    std::function<void(QWidget* parent)> workingHours;                        // (modal)
    std::function<void(QWidget* parent)> printSettings;                       // (modal)
    std::function<void(QWidget* parent)> dayReport;                           // F9 (modal)
    // "چاپ" (shown only with a saved factor on the desk) and "طراحی", filled each time the
    // menu opens.
    std::function<void(desk::DeskSession&, QMenu*)> fillPrintMenu;
    std::function<void(QWidget* parent, desk::DeskSession&, QMenu*)> fillDesignMenu;
    // Prints a saved factor with a print layout (0: the default); for print-after-save and the
    // print menu.
    std::function<void(qint64 factorId, qint64 printId)> printFactor;
    std::function<void(QPushButton*)> downloadGoods;      // after the question
    std::function<void(QPushButton*)> downloadCustomers;  // after the question
    std::function<void(desk::DeskSession&)> openCardReaders;  // when the desk is shown
    // Subscribes the program to the session (uploads after a save, the waiters' tax switch).
    std::function<void(desk::DeskSession&)> attach;
};

// The hooks every new desk starts with; the program registers them at start.
DeskHooks& DefaultDeskHooks();

class DeskWindow : public QDialog {
    Q_OBJECT
public:
    explicit DeskWindow(QWidget* parent = nullptr);
    ~DeskWindow() override;

    DeskHooks hooks;

    // The working invoice; the window shows it.
    desk::DeskSession& session() const { return *session_; }

    // --- Operations the program calls ------------------------------------------------------------
    void ClearForm();
    void ReloadCustomers();             // after a customer download
    void RefreshLines(bool toLast = false);
    void SetBusy(bool busy);            // the save's indicator; disables the desk meanwhile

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
    void ShowSelected(bool withBarcode);
    void ShowHeader();
    void ShowTotals();
    void ShowCustomers();
    void ReadPanel();
    void ApplyTaxView();
    void Apply(const desk::DeskOutcome& outcome);
    void FilterAddresses();
    void PlaceAddressGrid();
    void HideAddressGrid();
    void InvoiceDiscountChanged();
    void RunRecentFactors();
    void TitleClicked(int logicalIndex);
    void SelectLineRow(int row);
    int CurrentLineRow() const;
    qint64 CurrentLineId() const;
    bool handleDeskKey(QKeyEvent* key);
    void setPagesWidth(int width);
    int defaultPagesWidth() const;
    void ShowLongTexts();           // the goods' name and the logo as their room allows
    void writeWindowState();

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
    void StuffViewCell();
    void MobileLookup(bool withMessages);
    void SetDefaultCustomerClick();
    void PercentConversion();
    void ThousandsTrimClick();
    void TaxSwitchClick();
    void OpenByReceiptNo();
    void SettleAndSave();
    void HoldOrDelete();                // F11, the hold button
    void FillHeldMenu();
    void PlaceHeldMenu();
    void PlaceMenuOver(QMenu* menu, QWidget* button);  // upward, right edges together
    void FillOperationsMenu();
    void ShowSyncStatus();              // the uploads' state on the status bar

    desk::DeskSession* session_ = nullptr;

    // --- Controls (tests find them by object name) -------------------------------------------------
    QGroupBox* customerGroup = nullptr;
    QComboBox* customerBox = nullptr;
    QPushButton* customerSearchButton = nullptr;
    QPushButton* newCustomerButton = nullptr;
    QPushButton* reloadCustomersButton = nullptr;
    QPushButton* defaultCustomerButton = nullptr;
    QLineEdit* mobileEdit = nullptr;
    QPushButton* mobileFindButton = nullptr;
    QLineEdit* addressEdit = nullptr;
    QTableView* addressGrid = nullptr;

    QGroupBox* invoiceGroup = nullptr;
    QLineEdit* buyerNameEdit = nullptr;
    QLineEdit* descriptionEdit = nullptr;
    QWidget* serviceRow = nullptr;
    QLineEdit* receiptNoEdit = nullptr;
    QLineEdit* tableNoEdit = nullptr;
    QSpinBox* guestCountSpin = nullptr;
    QComboBox* sendTypeCombo = nullptr;
    QLabel* logoLabel = nullptr;

    QLabel* goodsNameLabel = nullptr;
    QLabel* partCountLabel = nullptr;
    QLabel* boxCountLabel = nullptr;
    QLabel* priceLabel = nullptr;
    QLineEdit* barcodeEdit = nullptr;
    QPushButton* goodsSearchButton = nullptr;
    QPushButton* reloadGoodsButton = nullptr;
    QLineEdit* countEdit = nullptr;
    QLineEdit* boxCountEdit = nullptr;
    MoneyEdit* priceEdit = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* editLineButton = nullptr;

    QGroupBox* linesGroup = nullptr;
    QSplitter* linesSplitter = nullptr;
    QTableView* linesGrid = nullptr;
    GoodsPages* groupPages = nullptr;

    QWidget* totalsPanel = nullptr;
    RoundedCard* payableCard = nullptr;
    RoundedCard* taxCard = nullptr;
    RoundedCard* lineDiscountCard = nullptr;
    RoundedCard* invoiceDiscountCard = nullptr;
    QLineEdit* payableEdit = nullptr;
    QLineEdit* taxEdit = nullptr;
    QLineEdit* lineDiscountEdit = nullptr;
    MoneyEdit* invoiceDiscountEdit = nullptr;
    QLabel* taxTitle = nullptr;
    QToolButton* taxIcon = nullptr;
    QLabel* invoiceDiscountTitle = nullptr;
    QToolButton* percentIcon = nullptr;
    QToolButton* trimIcon = nullptr;
    QList<QLabel*> currencyLabels;

    QPushButton* saveButton = nullptr;
    QPushButton* factorsButton = nullptr;
    QPushButton* newButton = nullptr;
    QToolButton* holdButton = nullptr;
    QMenu* heldMenu = nullptr;
    QPushButton* operationsButton = nullptr;
    QProgressBar* busyIndicator = nullptr;

    QMenu* operationsMenu = nullptr;
    QAction* recentFactorsAction = nullptr;
    QAction* workingHoursAction = nullptr;
    QMenu* printMenu = nullptr;
    QMenu* designMenu = nullptr;
    QAction* printSettingsAction = nullptr;
    QAction* printAfterSaveAction = nullptr;

    QStatusBar* statusStrip = nullptr;
    QLabel* statusPanels[4] = {};
    QToolButton* uploadBacklogButton = nullptr;
    QTimer* clockTimer = nullptr;
    QTimer* splitterTimer = nullptr;   // applies "splitter" 100 ms after showing
    QTimer* pagesTimer = nullptr;      // builds the group pages 100 ms later
    QStringListModel* addressModel = nullptr;

    qint64 keptLineId_ = 0;            // the current line across a refresh of the list
    int keptRow_ = -1;
    bool keeping_ = false;
    bool building_ = true;
    bool rendering_ = false;           // boxes being filled from the session
    bool firstShowDone_ = false;
};

}  // namespace tolka
