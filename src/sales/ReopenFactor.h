#pragma once
// Bringing a saved factor back onto the desk for editing: its header for the desk's boxes and
// its lines as working lines of this terminal.
#include "sales/FactorWriter.h"

#include <optional>

namespace tolka::sales {

struct ReopenedFactor {
    qint64 id = 0;
    qint64 factorNo = 0;
    qint64 fishNo = 0;
    QString dateStr;
    bool editedBefore = false;  // FC_DateModified has a value
    QString address, description, buyerName, tableNo, mobile;
    int custCount = 0;
    int sendType = 0;
    qint64 posId = 0;
    qint64 posSum = 0;
    qint64 cashSum = 0;
    qint64 invoiceDiscount = 0;
    qint64 customerId = -1;  // -1: the factor's account is not among the customers
};

std::optional<ReopenedFactor> ReadFactorForDesk(const QSqlDatabase& db, qint64 factorId);

// Replaces nothing: appends the factor's lines to this terminal's working lines, dated now.
// Returns the number of lines copied.
int CopyFactorLinesToWorkingLines(const QSqlDatabase& db, qint64 factorId, const QString& deviceGuid,
                                  qint32 userId, const SaleClock& clock);

// The desk's window caption for a factor opened for editing.
QString ReopenedCaption(const ReopenedFactor& f, int veskTyp);

}  // namespace tolka::sales
