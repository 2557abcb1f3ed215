/*
 * Keeps this terminal's working lines in StuffListTemp, with every query scoped by ctx.tempId.
 * Rows are read through kLineColumns and turned into WorkingLine by lineFrom. AddSelectedStuff
 * checks the entry and then inserts a row or merges into the existing one inside one write
 * transaction. The unit steps go through writeCount, which recomputes the amounts and carries the
 * discount by way of carriedDiscount and the per-line anchors in ctx.anchors, when that map is
 * given. DeleteLine and ClearWorkingLines drop anchors together with their rows, and CalcList sums
 * the rows.
 */
#include "desk/WorkingLines.h"

#include "common/Messages.h"
#include "desk/LineMath.h"
#include "store/SqlValues.h"
#include "store/Database.h"

#include <QSqlQuery>

namespace tolka::desk {
namespace {

// Shared by ReadLine and ReadLines. Every column that lineFrom reads by name must appear here.
const QString kLineColumns = QStringLiteral(
    "ID,DateCreated,TimeCreated,UserCreated,StuffID,StuffCode,StuffName,StuffCount,StuffBox,"
    "countInBox,StuffPrice,StuffPrice2,StuffPriceSum,StuffPrice2Sum,STF_SalePrice,STF_BuyPrice,"
    "STF_PerCost,TaxPrice,DisPrice,RemainStuffCount,StuffDes,StuffUnit,TotalUnit");

// Reads by column name, so the order of kLineColumns does not matter.
WorkingLine lineFrom(const QSqlQuery& q) {
    WorkingLine l;
    l.ID = IntCol(q, "ID");
    l.DateCreated = TextCol(q, "DateCreated");
    l.TimeCreated = TextCol(q, "TimeCreated");
    l.UserCreated = IntCol(q, "UserCreated");
    l.StuffID = IntCol(q, "StuffID");
    l.StuffCode = TextCol(q, "StuffCode");
    l.StuffName = TextCol(q, "StuffName");
    l.StuffCount = RealCol(q, "StuffCount");
    l.StuffBox = IntCol(q, "StuffBox");
    l.countInBox = IntCol(q, "countInBox");
    l.StuffPrice = IntCol(q, "StuffPrice");
    l.StuffPrice2 = IntCol(q, "StuffPrice2");
    l.StuffPriceSum = IntCol(q, "StuffPriceSum");
    l.StuffPrice2Sum = IntCol(q, "StuffPrice2Sum");
    l.STF_SalePrice = IntCol(q, "STF_SalePrice");
    l.STF_BuyPrice = IntCol(q, "STF_BuyPrice");
    l.STF_PerCost = RealCol(q, "STF_PerCost");
    l.TaxPrice = IntCol(q, "TaxPrice");
    l.DisPrice = IntCol(q, "DisPrice");
    l.RemainStuffCount = RealCol(q, "RemainStuffCount");
    l.StuffDes = TextCol(q, "StuffDes");
    l.StuffUnit = TextCol(q, "StuffUnit");
    l.TotalUnit = TextCol(q, "TotalUnit");
    return l;
}

// The second price is held as text; anything but a whole number writes 0 and no second sum.
bool parseSecondPrice(const QString& text, qint64* out) {
    // Example: " 12000 " gives 12000 and true; "12.5" or an empty text gives 0 and false.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    *out = ok ? v : 0;
    return ok;
}

// The discount a line carries to a new final count. A discount that is the goods' own percent
// is computed again from the percent; any other is scaled from the line's anchor (see
// DiscountAnchor), so a step and its reverse give the discount back.
qint64 carriedDiscount(const DeskContext& ctx, const WorkingLine& line, qint64 oldMilli, qint64 newMilli) {
    // The goods' percent is read fresh from Stuff on every step. A missing goods row gives 0,
    // which skips the percent branch.
    QSqlQuery q = Exec(ctx.db, QStringLiteral("select STF_BarcodePerc from Stuff where ID=:ID"), {{"ID", line.StuffID}});
    const double percent = q.next() ? RealOf(q.value(0)) : 0;
    q.finish();
    // The percent branch is taken only when the stored discount equals the percent discount at the
    // old count. It then recomputes the discount at the new count and leaves the anchors
    // untouched.
    if (percent != 0 && line.DisPrice == PercentDiscount(line.STF_SalePrice, percent, oldMilli))
        return PercentDiscount(line.STF_SalePrice, percent, newMilli);
    // By default the anchor is the line's current discount at its old count.
    DiscountAnchor anchor{line.DisPrice, oldMilli};
    if (ctx.anchors) {
        // A stored anchor is kept only if carrying it to the old count reproduces DisPrice.
        // Otherwise the current pair replaces it. Without an anchors map, every step scales from
        // the line's current values.
        auto it = ctx.anchors->constFind(line.ID);
        // An anchor that no longer explains the stored discount (the line was edited) is replaced.
        if (it != ctx.anchors->constEnd() && CarryDiscount(it->discount, it->countMilli, oldMilli) == line.DisPrice)
            anchor = *it;
        else
            ctx.anchors->insert(line.ID, anchor);
    }
    return CarryDiscount(anchor.discount, anchor.countMilli, newMilli);
}

// Rewrites a line's count after a one-unit step, or deletes it when nothing is left.
UnitChange writeCount(const DeskContext& ctx, const TaxState& tax, const WorkingLine& line, double newCount) {
    // Taken before the change. The discount is carried from this count.
    const qint64 oldMilli = line.finalCountMilli();
    const qint64 newMilli = FinalCountMilli(newCount, line.StuffBox, line.countInBox);
    // The new count includes the packs, so a line whose single parts fall to zero while it still
    // has packs is rewritten, not deleted.
    if (newMilli == 0) {
        DeleteLine(ctx, line.ID);
        return UnitChange::Deleted;
    }
    LineInput in;
    in.price = line.StuffPrice;
    in.secondPrice = line.StuffPrice2;
    in.countMilli = newMilli;
    in.discount = carriedDiscount(ctx, line, oldMilli, newMilli);
    in.taxApplies = tax.applies();
    in.taxPercent = ctx.taxPercent;
    in.base = TaxBase::RoundedGross;
    const LineAmounts a = ComputeLine(in);
    // Keyed by the row: the step was computed from this line alone.
    Exec(ctx.db,
         QStringLiteral("update StuffListTemp set StuffCount=:StuffCount,StuffPriceSum=:StuffPriceSum,"
                        "StuffPrice2Sum=:StuffPrice2Sum,TaxPrice=:TaxPrice,DisPrice=:DisPrice "
                        "where ID=:ID and tempId=:tempId"),
         {{"StuffCount", newCount},
          {"StuffPriceSum", a.sum},
          {"StuffPrice2Sum", a.sum2},
          {"TaxPrice", a.tax},
          {"DisPrice", a.discount},
          {"ID", line.ID},
          {"tempId", ctx.tempId}});
    return UnitChange::Changed;
}

}  // namespace

qint64 WorkingLine::finalCountMilli() const { return FinalCountMilli(StuffCount, StuffBox, countInBox); }

QString WorkingListSql() {
    // FinalCount rounds count + boxes × countInBox to three decimals, the same milli precision as
    // the arithmetic. Rows come in ID order, like ReadLines.
    return QStringLiteral(
        "SELECT *, ROUND(CAST(StuffCount + (StuffBox * countInBox) AS REAL), 3) AS FinalCount "
        "FROM StuffListTemp where tempId=:tempId ORDER BY ID");
}

std::optional<WorkingLine> ReadLine(const DeskContext& ctx, qint64 lineId) {
    QSqlQuery q = Exec(ctx.db,
                       QStringLiteral("select ") + kLineColumns +
                           QStringLiteral(" from StuffListTemp where ID=:ID and tempId=:tempId"),
                       {{"ID", lineId}, {"tempId", ctx.tempId}});
    // No result when the ID is absent or belongs to another terminal's tempId.
    if (!q.next()) return std::nullopt;
    return lineFrom(q);
}

QList<WorkingLine> ReadLines(const DeskContext& ctx) {
    QSqlQuery q = Exec(ctx.db,
                       QStringLiteral("select ") + kLineColumns +
                           QStringLiteral(" from StuffListTemp where tempId=:tempId ORDER BY ID"),
                       {{"tempId", ctx.tempId}});
    QList<WorkingLine> out;
    while (q.next()) out.append(lineFrom(q));
    return out;
}

AddOutcome AddSelectedStuff(const DeskContext& ctx, const TaxState& tax, qint64 customerKey,
                            const SelectedStuff& s) {
    // Customer, goods, count and price are checked in that order. The first one missing shows its
    // toast and returns before anything is written.
    if (customerKey <= 0) {
        ShowMyToast(1, QStringLiteral("لطفا مشتری را انتخاب نمایید"));
        return AddOutcome::NoCustomer;
    }
    if (s.stuffId == 0) {
        ShowMyToast(1, QStringLiteral("لطفا کالا را انتخاب نمایید"));
        return AddOutcome::NoGoods;
    }
    // Packs count toward the total, so 2 packs of 6 with no single parts pass this check.
    const qint64 f = FinalCountMilli(s.count, s.boxes, s.countInBox);
    if (f == 0) {
        ShowMyToast(1, QStringLiteral("لطفا تعداد را وارد نمایید"));
        return AddOutcome::NoCount;
    }
    if (s.price == 0) {
        ShowMyToast(1, QStringLiteral("لطفا مبلغ را وارد نمایید"));
        return AddOutcome::NoPrice;
    }

    // The goods' percent applies to the list price, not to the price typed in the box.
    const qint64 d = PercentDiscount(s.SalePrice, s.discountPercent, f);
    qint64 secondPrice = 0;
    // An unreadable second price is stored as 0 in StuffPrice2 and marked invalid for ComputeLine.
    const bool secondValid = parseSecondPrice(s.secondPrice, &secondPrice);

    LineInput in;
    in.price = s.price;
    in.secondPrice = secondPrice;
    in.secondPriceValid = secondValid;
    in.countMilli = f;
    in.discount = d;
    in.taxApplies = tax.applies();
    in.taxPercent = ctx.taxPercent;

    // Looking and writing in one transaction: no other writer slips between them.
    WriteTransaction tx(ctx.db);
    QSqlQuery found = Exec(ctx.db,
                           QStringLiteral("select ID from StuffListTemp where StuffID=:StuffID and tempId=:tempId"),
                           {{"StuffID", s.stuffId}, {"tempId", ctx.tempId}});
    const bool exists = found.next();
    found.finish();

    AddOutcome outcome;
    // A new row takes the TruncatedNet base, while a merge below uses RoundedGross, the base of
    // the dialog and the unit steps.
    if (!exists) {
        in.base = TaxBase::TruncatedNet;
        const LineAmounts a = ComputeLine(in);
        Exec(ctx.db,
             QStringLiteral(
                 "insert into StuffListTemp(DateCreated,TimeCreated,UserCreated,StuffID,StuffCode,StuffName,"
                 "StuffCount,StuffBox,StuffPrice,StuffPrice2,StuffPriceSum,StuffPrice2Sum,STF_BuyPrice,"
                 "STF_PerCost,TaxPrice,RemainStuffCount,STF_SalePrice,DisPrice,tempId,StuffUnit,TotalUnit,"
                 "countInBox) Values(:DateCreated,:TimeCreated,:UserCreated,:StuffID,:StuffCode,:StuffName,"
                 ":StuffCount,:StuffBox,:StuffPrice,:StuffPrice2,:StuffPriceSum,:StuffPrice2Sum,:STF_BuyPrice,"
                 ":STF_PerCost,:TaxPrice,:RemainStuffCount,:STF_SalePrice,:DisPrice,:tempId,:StuffUnit,"
                 ":TotalUnit,:countInBox)"),
             {{"DateCreated", ctx.today()},
              {"TimeCreated", ctx.now()},
              {"UserCreated", ctx.userId},
              {"StuffID", s.stuffId},
              {"StuffCode", s.stuffCode},
              {"StuffName", s.name},
              {"StuffCount", s.count},
              {"StuffBox", s.boxes},
              {"StuffPrice", s.price},
              {"StuffPrice2", secondPrice},
              {"StuffPriceSum", a.sum},
              {"StuffPrice2Sum", a.sum2},
              {"STF_BuyPrice", s.BuyPrice},
              {"STF_PerCost", s.PerCost},
              {"TaxPrice", a.tax},
              {"RemainStuffCount", s.RemainStuffCount},
              {"STF_SalePrice", s.SalePrice},
              {"DisPrice", a.discount},
              {"tempId", ctx.tempId},
              {"StuffUnit", s.partUnit},
              {"TotalUnit", s.boxUnit},
              {"countInBox", s.countInBox}});
        outcome = AddOutcome::Inserted;
    } else {
        in.base = TaxBase::RoundedGross;
        const LineAmounts a = ComputeLine(in);
        // A merge replaces count, boxes and prices rather than adding to them. ProposeCounts
        // offers the existing count + 1 so that adding the same goods again raises it by one.
        // Every row of that StuffID on this terminal is overwritten.
        Exec(ctx.db,
             QStringLiteral(
                 "update StuffListTemp set StuffCount=:StuffCount,StuffBox=:StuffBox,StuffPriceSum=:StuffPriceSum,"
                 "StuffPrice2Sum=:StuffPrice2Sum,StuffPrice=:StuffPrice,StuffPrice2=:StuffPrice2,"
                 "TaxPrice=:TaxPrice,DisPrice=:DisPrice where StuffID=:StuffID and tempId=:tempId"),
             {{"StuffCount", s.count},
              {"StuffBox", s.boxes},
              {"StuffPriceSum", a.sum},
              {"StuffPrice2Sum", a.sum2},
              {"StuffPrice", s.price},
              {"StuffPrice2", secondPrice},
              {"TaxPrice", a.tax},
              {"DisPrice", a.discount},
              {"StuffID", s.stuffId},
              {"tempId", ctx.tempId}});
        outcome = AddOutcome::Merged;
    }
    // An exception from either statement skips this commit.
    tx.commit();
    return outcome;
}

// Unlike the title clicks, this also acts on lines with packs. The line is deleted only when its
// whole count reaches zero.
UnitChange OneUnitLess(const DeskContext& ctx, const TaxState& tax, qint64 lineId) {
    const auto line = ReadLine(ctx, lineId);
    if (!line) return UnitChange::Ignored;
    return writeCount(ctx, tax, *line, line->StuffCount - 1);
}

UnitChange CountTitleClick(const DeskContext& ctx, const TaxState& tax, qint64 lineId) {
    const auto line = ReadLine(ctx, lineId);
    // Title clicks act only on lines without packs. Any other line, or a missing one, is Ignored.
    if (!line || line->StuffBox != 0) return UnitChange::Ignored;
    // Deletes directly at a count of 1 or less, so a count of 0.5 removes the line instead of
    // going to −0.5.
    if (line->StuffCount <= 1) {
        DeleteLine(ctx, line->ID);
        return UnitChange::Deleted;
    }
    return writeCount(ctx, tax, *line, line->StuffCount - 1);
}

UnitChange NameTitleClick(const DeskContext& ctx, const TaxState& tax, qint64 lineId) {
    const auto line = ReadLine(ctx, lineId);
    if (!line || line->StuffBox != 0) return UnitChange::Ignored;
    // No upper bound is applied here.
    return writeCount(ctx, tax, *line, line->StuffCount + 1);
}

bool DeleteLineAsked(const DeskContext& ctx, qint64 lineId) {
    // The line must exist on this terminal before the question is asked. Declining the question
    // returns false and deletes nothing.
    if (!ReadLine(ctx, lineId)) return false;
    if (!ShowMessageBox(QStringLiteral("مایل به حذف می باشید؟"), QStringLiteral("هشدار"), true, true, MsgWarning))
        return false;
    DeleteLine(ctx, lineId);
    return true;
}

void DeleteLine(const DeskContext& ctx, qint64 lineId) {
    // The anchor goes with its row, so no anchor outlives the line it describes.
    if (ctx.anchors) ctx.anchors->remove(lineId);
    Exec(ctx.db, QStringLiteral("delete from StuffListTemp where ID=:ID and tempId=:tempId"),
         {{"ID", lineId}, {"tempId", ctx.tempId}});
}

void ClearWorkingLines(const DeskContext& ctx) {
    // Every anchor in the map is dropped along with all of the terminal's rows.
    if (ctx.anchors) ctx.anchors->clear();
    Exec(ctx.db, QStringLiteral("delete from StuffListTemp where tempId=:tempId"), {{"tempId", ctx.tempId}});
}

DeskTotals CalcList(const DeskContext& ctx) {
    QSqlQuery q = Exec(ctx.db,
                       QStringLiteral("select count(*), sum(StuffPriceSum), sum(TaxPrice), sum(DisPrice) "
                                      "from StuffListTemp where tempId=:tempId"),
                       {{"tempId", ctx.tempId}});
    DeskTotals t;
    // Without a result row the totals keep their defaults.
    if (q.next()) {
        t.lineCount = static_cast<int>(IntOf(q.value(0)));
        t.DeskTotal = IntOf(q.value(1));
        t.DeskTaxTotal = IntOf(q.value(2));
        t.lineDiscountTotal = IntOf(q.value(3));
    }
    return t;
}

// Only the single-part count of ProposeCounts is returned.
double ProposeCount(const DeskContext& ctx, const QString& stuffCode) { return ProposeCounts(ctx, stuffCode).count; }

ProposedCounts ProposeCounts(const DeskContext& ctx, const QString& stuffCode) {
    // Uses the first row with this code in ID order. It proposes that row's count + 1 and keeps
    // its boxes; with no such row, ProposedCounts keeps its defaults.
    QSqlQuery q = Exec(ctx.db,
                       QStringLiteral("select StuffCount,StuffBox from StuffListTemp where StuffCode=:StuffCode and "
                                      "tempId=:tempId ORDER BY ID LIMIT 1"),
                       {{"StuffCode", stuffCode}, {"tempId", ctx.tempId}});
    ProposedCounts p;
    if (q.next()) {
        p.count = RealOf(q.value(0)) + 1;
        p.boxes = static_cast<int>(IntOf(q.value(1)));
    }
    return p;
}

// Refills the entry panel from a stored line. The discount percent is read again from Stuff,
// because the line itself does not store it.
SelectedStuff EntryFromLine(const DeskContext& ctx, const WorkingLine& line) {
    SelectedStuff s;
    s.price = line.StuffPrice;
    // Written as whole-number text, so parseSecondPrice reads it back as valid.
    s.secondPrice = QString::number(line.StuffPrice2);
    s.count = line.StuffCount;
    s.stuffId = line.StuffID;
    QSqlQuery q = Exec(ctx.db, QStringLiteral("select STF_BarcodePerc from Stuff where ID=:ID"),
                       {{"ID", line.StuffID}});
    s.discountPercent = q.next() ? RealOf(q.value(0)) : 0;
    s.stuffCode = line.StuffCode;
    s.RemainStuffCount = line.RemainStuffCount;
    s.name = line.StuffName;
    s.BuyPrice = line.STF_BuyPrice;
    s.SalePrice = line.STF_SalePrice;
    s.PerCost = line.STF_PerCost;
    s.boxes = static_cast<int>(line.StuffBox);
    s.countInBox = static_cast<int>(line.countInBox);
    s.partUnit = line.StuffUnit;
    s.boxUnit = line.TotalUnit;
    s.partLabel = line.StuffUnit.isEmpty() ? PlainPartLabel()
                                           : PlainPartLabel() + QStringLiteral(" (") + line.StuffUnit + QLatin1Char(')');
    // Without a pack unit the label is just "کل". With one, the label reads "کل (" + countInBox +
    // part unit + " در " + pack unit + ")".
    s.boxLabel = line.TotalUnit.isEmpty()
                     ? QStringLiteral("کل")
                     : QStringLiteral("کل (") + QString::number(line.countInBox) + QLatin1Char(' ') + line.StuffUnit +
                           QStringLiteral(" در ") + line.TotalUnit + QLatin1Char(')');
    return s;
}

}  // namespace tolka::desk
