/*
 * Runs the day report window. It loads a day's figures either from the closing stored for that
 * date or live from the store, keeps the shown day, report and closing together, and emits changed
 * after each successful load or closing. openCurrent, openDay, step and reload all end in load.
 * closeDay, resendGivenUp, print and exportPdf act on what load last set. Database errors are
 * logged and become a Failed outcome that carries the detail. The database and the clock come from
 * the env.
 */
#include "dayclose/DayReportSession.h"

#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "common/TextFold.h"
#include "printing/PrintJob.h"
#include "store/Database.h"
#include "store/SqlValues.h"
#include "sync/FactorUpload.h"

namespace tolka::dayclose {

namespace {

DayOutcome failed(const char* where, const QString& detail) {
    // Logs "where> detail", then returns a general error line, two '\r' and the detail for the
    // error box.
    WriteErrorLog(QLatin1String(where) + QStringLiteral("> ") + detail);
    return {DayOutcome::Failed, QStringLiteral("عملیات با خطا مواجه شد") + QStringLiteral("\r\r") + detail};
}

}  // namespace

int ReadDayMark(const QSqlDatabase& db) {
    const QVariant v = OneValue(db, QStringLiteral("select timeWork from Settings"));
    bool ok = false;
    const int mark = v.toInt(&ok);
    // A missing or non-numeric timeWork gives 0 instead of failing. A DbError from the query still
    // propagates.
    return ok ? mark : 0;
}

QList<qint64> DayGivenUpIds(const QSqlDatabase& db, const WorkingDay& day) {
    QList<qint64> ids;
    // Factors of type 1 whose updStatus is not 3, created after (dayFrom, boundary) and up to and
    // including (dayTo, boundary). A factor exactly at the boundary belongs to the earlier day.
    // The unary '+' keeps SQLite from using an index on FC_FactorType. The failed-upload condition
    // is written against "Factor." and is rewritten to the "f." alias.
    Statement st(db, QStringLiteral("select f.ID from Factor f where +f.FC_FactorType = 1 and ifnull(f.updStatus,0) <> 3 and "
                                    "(f.FC_DateCreated, f.FC_TimeCreated) > (:dayFrom, :dayBoundary) and "
                                    "(f.FC_DateCreated, f.FC_TimeCreated) <= (:dayTo, :dayBoundary) and ") +
                        FailedUploadCondition().replace(QStringLiteral("Factor."), QStringLiteral("f.")));
    st.bind("dayFrom", day.date).bind("dayTo", day.endDate).bind("dayBoundary", day.boundary);
    while (st.next()) ids.append(st.intAt(0));
    return ids;
}

int ResetDayUploadTries(const QSqlDatabase& db, const WorkingDay& day) {
    int n = 0;
    // Reads the ids once, then resets each factor and adds up what ResetUploadTries reports.
    for (qint64 id : DayGivenUpIds(db, day)) n += ResetUploadTries(db, id);
    return n;
}

DayReportSession::DayReportSession(DaySessionEnv env, QObject* parent) : QObject(parent), env_(std::move(env)) {
    // An empty db falls back to Db(), and an empty clock falls back to SaleClock::Now.
    if (!env_.db) env_.db = [] { return Db(); };
    if (!env_.clock) env_.clock = &sales::SaleClock::Now;
}

QSqlDatabase DayReportSession::db() const { return env_.db(); }

DayOutcome DayReportSession::load(const WorkingDay& day) {
    try {
        const sales::SaleClock now = env_.clock();
        // The closing is looked up by date first. When there is one, its stored figures and bounds
        // win over the passed day.
        std::optional<DayClosing> closing = ReadClosing(db(), day.date);
        DayReport report;
        if (closing) {
            report = closing->figures;
            // A closed day keeps the bounds it was closed with.
            day_ = {closing->dayDate, closing->fromTime, closing->toDate};
        } else {
            // An open day is read live, and the clock's moment becomes its made time.
            report = ReadDayReport(db(), day, now.date, now.time);
            day_ = day;
        }
        // The members are set only after every read has succeeded, so a DbError leaves the
        // previous day shown and emits no changed.
        report_ = report;
        closing_ = closing;
    } catch (const DbError& e) {
        return failed("DayReport", e.text());
    }
    emit changed();
    return {};
}

DayOutcome DayReportSession::openCurrent() {
    try {
        const sales::SaleClock now = env_.clock();
        // The current working day comes from the clock and the stored day mark.
        return load(WorkingDayAt(now.date, now.time, ReadDayMark(db())));
    } catch (const DbError& e) {
        return failed("DayReport", e.text());
    }
}

DayOutcome DayReportSession::openDay(const QString& date) {
    try {
        const sales::SaleClock now = env_.clock();
        const int mark = ReadDayMark(db());
        // Typed on a Persian layout the digits are Persian; the store's dates have Latin ones.
        const WorkingDay wanted = WorkingDayNamed(LatinDigits(date.trimmed()), mark);
        if (!wanted.isValid()) return {DayOutcome::Refused, QStringLiteral("تاریخ وارد شده معتبر نیست")};
        // A day later than the working day the clock is in now is refused.
        if (wanted.date > WorkingDayAt(now.date, now.time, mark).date)
            return {DayOutcome::Refused, QStringLiteral("این روز هنوز شروع نشده است")};
        return load(wanted);
    } catch (const DbError& e) {
        return failed("DayReport", e.text());
    }
}

DayOutcome DayReportSession::step(int days) {
    // Steps from the shown day and goes through openDay, so stepping past today is refused just as
    // a typed date would be.
    const WorkingDay next = StepWorkingDay(day_, days);
    if (!next.isValid()) return {DayOutcome::Refused, QStringLiteral("تاریخ وارد شده معتبر نیست")};
    return openDay(next.date);
}

DayOutcome DayReportSession::reload() { return load(day_); }

bool DayReportSession::hasEnded() const {
    const sales::SaleClock now = env_.clock();
    // Judged by the env clock, not by when the figures were read.
    return day_.endedBy(now.date, now.time);
}

// A closed day uses the expected cash stored with its closing.
qint64 DayReportSession::expectedCash() const { return closing_ ? closing_->expectedCash : report_.expectedCash(); }

DayOutcome DayReportSession::closeDay(qint64 countedCash) {
    if (!day_.isValid()) return {DayOutcome::Refused, QStringLiteral("روز کاری معتبر نیست")};
    if (closing_) return {DayOutcome::Refused, AlreadyClosedText(day_.date)};
    const sales::SaleClock now = env_.clock();
    // Asks only when the day has not ended yet. No returns Cancelled and changes nothing.
    const bool early = !day_.endedBy(now.date, now.time);
    if (early &&
        !ShowMessageBox(QStringLiteral("روز کاری %1 تا %2 ادامه دارد. روز پیش از پایان آن بسته شود؟").arg(day_.date, day_.toText()),
                        QStringLiteral("بستن روز"), true, true, MsgQuestion))
        return {DayOutcome::Cancelled, {}};
    try {
        const Closer who{env_.userId, env_.userName, env_.deviceGuid, now.date, now.time};
        // closing_ and report_ change only when CloseDay succeeds. A DbError leaves the day open
        // as shown.
        closing_ = CloseDay(db(), day_, countedCash, who, early);
        report_ = closing_->figures;
    } catch (const CloseRefused& e) {
        // Closed meanwhile elsewhere: show the closing that stands.
        load(day_);
        return {DayOutcome::Refused, e.text()};
    } catch (const DbError& e) {
        return failed("CloseDay", e.text());
    }
    emit changed();
    return {DayOutcome::Done, QStringLiteral("روز %1 بسته شد").arg(day_.date)};
}

DayOutcome DayReportSession::resendGivenUp() {
    const DayOutcome none{DayOutcome::Refused, QStringLiteral("فاکتور ارسال ناموفقی در این روز نیست")};
    try {
        // The store, not the figures shown: a closed day shows its figures as they were closed.
        if (DayGivenUpIds(db(), day_).isEmpty()) return none;
        if (!ShowMessageBox(QStringLiteral("فاکتورهایی که ارسال آنها ناموفق بوده است دوباره ارسال شوند؟"),
                            QStringLiteral("ارسال مجدد"), true, false, MsgQuestion))
            return {DayOutcome::Cancelled, {}};
        // The reset can count 0 even after the check found ids, and that case is refused too.
        const int n = ResetDayUploadTries(db(), day_);
        if (n == 0) return none;
        if (env_.startUpload) env_.startUpload();
        // A closed day's figures are fixed, so only an open day is reloaded to show the new upload
        // state.
        if (!closing_) reload();
        return {DayOutcome::Done, QStringLiteral("%1 فاکتور برای ارسال به صف اضافه شد").arg(n)};
    } catch (const DbError& e) {
        return failed("ResendDay", e.text());
    }
}

ReceiptPrinter DayReportSession::receiptPrinter() const {
    try {
        return FindReceiptPrinter(env_.reportsDir);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("DayReport printer> ") + e.text());
        return {printing::DefaultPrinterName(), QLatin1String(kDayReport80)};
    }
}

DayOutcome DayReportSession::print(const QString& templateName) {
    const ReceiptPrinter p = receiptPrinter();
    QString error;
    // An empty templateName uses the template that fits the receipt printer's width.
    const QString path = DayTemplatePath(env_.reportsDir, templateName.isEmpty() ? p.templateName : templateName);
    if (!PrintDayReportOn(p.printer, path, report_, closing_, env_.header, env_.pdfDir, &error)) {
        WriteErrorLog(QStringLiteral("printDayReport> %1: %2").arg(p.printer, error));
        // The log keeps the reason, and the cashier is told the printer's name when one is known.
        return {DayOutcome::Refused, p.printer.isEmpty() ? QStringLiteral("چاپ گزارش روز انجام نشد")
                                                         : QStringLiteral("چاپ روی چاپگر %1 انجام نشد").arg(p.printer)};
    }
    return {DayOutcome::Done, QStringLiteral("گزارش روز چاپ شد")};
}

DayOutcome DayReportSession::exportPdf(const QString& pdfPath, const QString& templateName) {
    // A blank path, as when the file dialog is cancelled, is Cancelled without trying to export.
    if (pdfPath.trimmed().isEmpty()) return {DayOutcome::Cancelled, {}};
    QString error;
    const QString path = DayTemplatePath(env_.reportsDir, templateName.isEmpty() ? receiptPrinter().templateName : templateName);
    if (!ExportDayReportPdf(path, report_, closing_, env_.header, pdfPath, &error)) {
        WriteErrorLog(QStringLiteral("DayReport pdf> %1: %2").arg(pdfPath, error));
        return {DayOutcome::Refused, QStringLiteral("فایل PDF ساخته نشد")};
    }
    return {DayOutcome::Done, QStringLiteral("فایل PDF ذخیره شد")};
}

QString DayReportSession::suggestedPdfName() const {
    // Slashes in the date become dashes so the date can go into a file name.
    return QStringLiteral("DayReport-%1.pdf").arg(QString(day_.date).replace(QLatin1Char('/'), QLatin1Char('-')));
}

}  // namespace tolka::dayclose
