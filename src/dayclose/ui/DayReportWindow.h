#pragma once
// "گزارش روز": the figures of a working day, its charts, and closing it with the cash counted in
// the drawer. A thin window over dayclose::DayReportSession; usable by keys alone: PgUp/PgDn
// move between days, Enter in the date box opens the typed day, Enter in the count box closes the
// day, Ctrl+P prints on the receipt printer, Ctrl+S saves a PDF, Esc closes.
#include "dayclose/DayReportSession.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

class QChartView;

namespace tolka {

class MoneyEdit;

class DayReportWindow : public QDialog {
    Q_OBJECT
public:
    explicit DayReportWindow(dayclose::DaySessionEnv env, QWidget* parent = nullptr);
    ~DayReportWindow() override;

    dayclose::DayReportSession& session() { return *Session; }
    // For tests and screenshots: where the PDF goes instead of asking (empty: ask).
    QString pdfPathOverride;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void render();
    void renderCash();
    void renderCharts();
    void tell(const dayclose::DayOutcome& o);  // a toast or an error box
    void openTypedDay();
    void closeDayClick();
    void printClick();
    void pdfClick();
    void resendClick();
    QString chosenTemplate() const;

    dayclose::DayReportSession* Session = nullptr;
    bool shownOnce_ = false;
    QString currency_;

    QPushButton* PrevDayBtn = nullptr;
    QLineEdit* DayDateEdt = nullptr;
    QPushButton* NextDayBtn = nullptr;
    QPushButton* TodayBtn = nullptr;
    QLabel* DayBoundsLbl = nullptr;
    QLabel* DayStateLbl = nullptr;
    QLabel* WarningLbl = nullptr;
    QTabWidget* ReportTabs = nullptr;
    QTableWidget* FiguresGrid = nullptr;
    QTableWidget* PaymentsGrid = nullptr;
    QTableWidget* ChannelsGrid = nullptr;
    QTableWidget* UploadGrid = nullptr;
    QPushButton* ResendBtn = nullptr;
    QTableWidget* GroupsGrid = nullptr;
    QTableWidget* GoodsGrid = nullptr;
    QTableWidget* LateGrid = nullptr;
    QChartView* HoursChart = nullptr;
    QChartView* PaymentsChart = nullptr;
    QLabel* ExpectedCashLbl = nullptr;
    MoneyEdit* CountedCashEdt = nullptr;
    QLabel* DifferenceLbl = nullptr;
    QPushButton* CloseDayBtn = nullptr;
    QComboBox* PaperCombo = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* PdfBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
};

}  // namespace tolka
