#pragma once
// How a factor and its lines are written, for every channel that saves one (the desk, the waiter
// orders, the web drafts). A channel states its own columns and lines; the writer owns what
// must be the same everywhere: one BEGIN IMMEDIATE transaction, the factor number, the receipt
// number of the working day, the audit columns, the stock moves and the card-reader daily limit.
#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tolka::sales {

// Column name (a constant of the code, never outside input) and its value, in statement order.
using ColumnValues = QList<QPair<QString, QVariant>>;

// The moment of a save: every date and time the save writes.
struct SaleClock {
    QString date;  // Jalali yyyy/MM/dd
    QString time;  // HH:mm:ss
    static SaleClock Now();
};

struct StockMove {
    qint64 stuffId = 0;
    double finalCount = 0;
};

// The factor being rewritten, as stored before the save.
struct StoredFactor {
    qint64 factorNo = 0;
    qint64 fishNo = 0;
    qint64 posSum = 0;
    qint64 cashSum = 0;
};

// A save refused for a reason the user is told (not a database failure).
class SaveRefused : public std::runtime_error {
public:
    explicit SaveRefused(const QString& message)
        : std::runtime_error(message.toStdString()), text_(message) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

struct CardLimit {
    qint64 posId = 0;     // 0: nothing to check
    qint64 amount = 0;    // card amount of this save
};

struct SavedFactor {
    qint64 id = 0;
    qint64 factorNo = 0;
    qint64 fishNo = 0;
};

struct FactorSave {
    qint64 factorId = 0;         // 0: a new factor; else the ID of the factor rewritten
    int factorType = 1;          // 1: a sale
    bool issueReceiptNo = true;  // a terminal of kind 0 numbers its receipts per working day
    bool moveStock = true;       // the desk moves stock; orders from phones do not
    bool refuseDeleted = false;  // rewriting a factor marked deleted (updStatus 3) is refused
    QString deletedMessage;      // the refusal's text

    ColumnValues columns;        // written on insert and on update
    ColumnValues newOnly;        // written on insert only
    ColumnValues editOnly;       // written on update only
    QList<ColumnValues> lines;   // StuffList columns; FactorID, Factor_No, FactorType are added
    QList<StockMove> stock;      // taken for the new lines (when moveStock)
    CardLimit cardLimit;

    // Runs inside the transaction once the stored factor was read (edits only), so a channel
    // can fold stored values into its own (the waiter's earlier payments).
    std::function<void(const StoredFactor&, FactorSave&)> onEdit;

    int updStatus = 0;            // 0: the writer's own (1 new, 2 rewritten); else stored as given
    bool renumberOnEdit = false;  // a rewritten factor takes the next factor number too
    // Runs inside the transaction once the factor and its lines are written, so a channel can
    // record what must commit or roll back with the factor (the waiter's submission key); a
    // throw rolls everything back.
    std::function<void(const SavedFactor&, const QSqlDatabase&)> beforeCommit;

    // Identity of the saver.
    qint32 userId = 0;
    QString deviceGuid;
    qint32 fundId = 0;
};


// Writes the factor in one transaction; throws SaveRefused (nothing written) or DbError
// (rolled back). Tells FactorSignals() once it is committed.
SavedFactor WriteFactor(FactorSave save, const SaleClock& clock, const QSqlDatabase& db);

class FactorEvents : public QObject {
    Q_OBJECT
signals:
    // A factor was committed by any channel (the desk, a waiter's order, a web draft), on the
    // thread that wrote it: a receiver on another thread takes it queued, after the commit.
    void written(qint64 factorId);
};
FactorEvents& FactorSignals();

// The next receipt number by the working-day rule: numbers restart at 1 with the first sale
// after the end-of-day mark, and keep counting through midnight until then. Writes fishNo and
// fishDate of Settings; call inside the save's transaction.
qint64 TakeNextFishNo(const QSqlDatabase& db, const SaleClock& clock);

// The highest factor number of the type plus one, or 1.
qint64 NextFactorNo(const QSqlDatabase& db, int factorType);

// The daily ceiling of a card reader: the refusal text when `amount` plus what the reader took
// on `date` would pass it; nothing when it passes or the reader has no ceiling.
std::optional<QString> CardLimitRefusal(const QSqlDatabase& db, qint64 posId, qint64 amount,
                                        const QString& date);

// The receipt number proposed for the next sale ("0" at a terminal that issues none): the newest
// factor's plus one, or "1" after a factor that ended a working day (FC_EndFishNo 1, or a mark
// that is not a number; an empty mark ends none).
QString ProposeFishNo(const QSqlDatabase& db, int veskTyp);

}  // namespace tolka::sales
