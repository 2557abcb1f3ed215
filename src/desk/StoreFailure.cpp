/*
 * Reports a failed store step. It prefers a DbError's own text over what(), logs it with the
 * window and operation, then shows the fixed error box and returns its text.
 */
#include "desk/StoreFailure.h"

#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "store/Database.h"

namespace tolka {

QString ReportStoreFailure(const QString& window, const char* operation, const std::exception& e) {
    const auto* db = dynamic_cast<const DbError*>(&e);
    const QString error = db ? db->text() : QString::fromUtf8(e.what());
    WriteErrorLog(QStringLiteral("%1 %2> %3").arg(window, QLatin1String(operation), error));
    const QString text = StoreFailureText();
    ShowMessageBox(text, QStringLiteral("خطا"), false, false, MsgError);
    return text;
}

}  // namespace tolka
