#pragma once
// The day report window's logic: which day is shown, its figures (live for an open day, as
// closed for a closed one), the counted cash against the expected, closing, sending the given-up
// factors again, printing and the PDF. The window reads its boxes into it and shows what it
// reports; every operation returns what the cashier is told.
#include "dayclose/DayClosing.h"
#include "dayclose/DayReportPrint.h"
#include "sales/FactorWriter.h"

#include <QObject>
#include <QSqlDatabase>
#include <functional>
#include <optional>

namespace tolka::dayclose {

struct DayOutcome {
    enum Kind { Done, Refused, Failed, Cancelled } kind = Done;
    QString message;  // Done: a toast (may be empty); Refused: a toast; Failed: an error box
    bool ok() const { return kind == Done; }
};

struct DaySessionEnv {
    std::function<QSqlDatabase()> db;
    std::function<sales::SaleClock()> clock = &sales::SaleClock::Now;
    qint32 userId = 0;
    QString userName;
    QString deviceGuid;
    QString reportsDir;
    DayPrintHeader header;
    QString pdfDir;                    // receipts go to PDF files here (TOLKA_PRINT_TO_PDF_DIR)
    std::function<void()> startUpload; // the data module's upload run
};

// The end-of-day mark as stored (0 when unreadable). Throws DbError.
int ReadDayMark(const QSqlDatabase& db);

// The day's factors that the upload gave up on. Throws DbError.
QList<qint64> DayGivenUpIds(const QSqlDatabase& db, const WorkingDay& day);
// The day's factors that the upload gave up on get their tries back (the recent-factors "ارسال
// مجدد", for each of them); returns how many. Throws DbError.
int ResetDayUploadTries(const QSqlDatabase& db, const WorkingDay& day);

class DayReportSession : public QObject {
    Q_OBJECT
public:
    explicit DayReportSession(DaySessionEnv env, QObject* parent = nullptr);

    // The working day now, or the one named by its date; Refused for a date that is no day or
    // lies ahead of the current day.
    DayOutcome openCurrent();
    DayOutcome openDay(const QString& date);
    DayOutcome step(int days);  // -1: the day before, +1: the day after
    DayOutcome reload();

    const WorkingDay& day() const { return day_; }
    const DayReport& report() const { return report_; }
    const std::optional<DayClosing>& closing() const { return closing_; }
    bool isClosed() const { return closing_.has_value(); }
    bool hasEnded() const;  // the day's end time has passed
    qint64 expectedCash() const;
    qint64 differenceFor(qint64 counted) const { return counted - expectedCash(); }

    // Closes the shown day with the counted cash. Before the day's end it asks first
    // (Yes/No); No leaves it open (Cancelled).
    DayOutcome closeDay(qint64 countedCash);
    // Gives the day's given-up factors their tries back and starts an upload (asks first).
    DayOutcome resendGivenUp();

    // Paper: the receipt printer with the template for its width, or the chosen one.
    ReceiptPrinter receiptPrinter() const;
    DayOutcome print(const QString& templateName);
    DayOutcome exportPdf(const QString& pdfPath, const QString& templateName);
    QString suggestedPdfName() const;

signals:
    void changed();

private:
    DayOutcome load(const WorkingDay& day);
    QSqlDatabase db() const;

    DaySessionEnv env_;
    WorkingDay day_;
    DayReport report_;
    std::optional<DayClosing> closing_;
};

}  // namespace tolka::dayclose
