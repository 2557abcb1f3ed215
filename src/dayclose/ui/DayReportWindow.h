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

    dayclose::DayReportSession& session() { return *session_; }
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

    dayclose::DayReportSession* session_ = nullptr;
    bool shownOnce_ = false;
    QString currency_;

    QPushButton* prevDayButton = nullptr;
    QLineEdit* dayDateEdit = nullptr;
    QPushButton* nextDayButton = nullptr;
    QPushButton* todayButton = nullptr;
    QLabel* dayBoundsLabel = nullptr;
    QLabel* dayStateLabel = nullptr;
    QLabel* warningLabel = nullptr;
    QTabWidget* reportTabs = nullptr;
    QTableWidget* figuresGrid = nullptr;
    QTableWidget* paymentsGrid = nullptr;
    QTableWidget* channelsGrid = nullptr;
    QTableWidget* uploadGrid = nullptr;
    QPushButton* resendButton = nullptr;
    QTableWidget* groupsGrid = nullptr;
    QTableWidget* goodsGrid = nullptr;
    QTableWidget* lateGrid = nullptr;
    QChartView* hoursChart = nullptr;
    QChartView* paymentsChart = nullptr;
    QLabel* expectedCashLabel = nullptr;
    MoneyEdit* countedCashEdit = nullptr;
    QLabel* differenceLabel = nullptr;
    QPushButton* closeDayButton = nullptr;
    QComboBox* paperCombo = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* pdfButton = nullptr;
    QPushButton* closeButton = nullptr;
};

}  // namespace tolka
