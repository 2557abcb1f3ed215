#pragma once
// The working invoice: the StuffListTemp rows of this terminal. Every change is written at once;
// nothing of the invoice lives only in memory.
#include "desk/DeskTypes.h"

#include <QList>
#include <QString>
#include <optional>

namespace tolka::desk {

// The grid's list, with :tempId to bind. Lines in the order they were made.
QString WorkingListSql();

struct WorkingLine {
    qint64 ID = 0;
    QString DateCreated, TimeCreated;
    qint64 UserCreated = 0;
    qint64 StuffID = 0;
    QString StuffCode, StuffName;
    double StuffCount = 0;
    qint64 StuffBox = 0;
    qint64 countInBox = 0;
    qint64 StuffPrice = 0, StuffPrice2 = 0;
    qint64 StuffPriceSum = 0, StuffPrice2Sum = 0;
    qint64 STF_SalePrice = 0, STF_BuyPrice = 0;
    double STF_PerCost = 0;
    qint64 TaxPrice = 0, DisPrice = 0;
    double RemainStuffCount = 0;
    QString StuffDes, StuffUnit, TotalUnit;

    qint64 finalCountMilli() const;
};

std::optional<WorkingLine> ReadLine(const DeskContext& ctx, qint64 lineId);
QList<WorkingLine> ReadLines(const DeskContext& ctx);

enum class AddOutcome { Inserted, Merged, NoCustomer, NoGoods, NoCount, NoPrice };

// Adds the picked goods, or rewrites the line of the same goods with the entered counts (they
// replace the old ones). `customerKey` is the customer box's key (≤ 0: none). A refused add shows
// its toast and writes nothing; the caller moves the focus by the outcome.
AddOutcome AddSelectedStuff(const DeskContext& ctx, const TaxState& tax, qint64 customerKey,
                            const SelectedStuff& s);

enum class UnitChange { Changed, Deleted, Ignored };

// Ctrl+Del: one part less on any line, also below zero. The line goes when nothing would be
// left of it (its final count would be 0); a line of boxes only loses single parts.
UnitChange OneUnitLess(const DeskContext& ctx, const TaxState& tax, qint64 lineId);
// A click on the title of the StuffCount column: lines without boxes only; a count of 1 or less
// deletes the line, else one part less.
UnitChange CountTitleClick(const DeskContext& ctx, const TaxState& tax, qint64 lineId);
// A click on the title of the StuffName column: lines without boxes only; one part more.
UnitChange NameTitleClick(const DeskContext& ctx, const TaxState& tax, qint64 lineId);

// Asks "مایل به حذف می باشید؟" and deletes the line on yes. False when nothing was deleted.
bool DeleteLineAsked(const DeskContext& ctx, qint64 lineId);
void DeleteLine(const DeskContext& ctx, qint64 lineId);

// Deletes every working line of this terminal (a new invoice).
void ClearWorkingLines(const DeskContext& ctx);

struct DeskTotals {
    int lineCount = 0;
    qint64 DeskTotal = 0;          // sum of StuffPriceSum (tax included)
    qint64 DeskTaxTotal = 0;       // sum of TaxPrice; 64 bits, a rial invoice passes 2^31
    qint64 lineDiscountTotal = 0;  // sum of DisPrice
};

// Totals of this terminal's working lines.
DeskTotals CalcList(const DeskContext& ctx);

// The count proposed when goods are picked again: the StuffCount of the line with the same
// goods code plus one, else 1.
double ProposeCount(const DeskContext& ctx, const QString& stuffCode);

// What a pick proposes: for goods already on the invoice that line's count plus one and its own
// boxes (a rescan must not turn 2 boxes of 12 into single parts); 1 and no boxes otherwise.
struct ProposedCounts {
    double count = 1;
    int boxes = 0;
};
ProposedCounts ProposeCounts(const DeskContext& ctx, const QString& stuffCode);

// The entry panel as a working line fills it (StuffViewCell). The goods' own discount percent
// comes from the goods, so adding the line again keeps it.
SelectedStuff EntryFromLine(const DeskContext& ctx, const WorkingLine& line);

}  // namespace tolka::desk
