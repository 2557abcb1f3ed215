/*
 * Backs the line dialog: it works out counts, discounts and amounts, saves the edited line, and
 * keeps the quick texts of the tempText table. LineEditUnitsMilli gives the unit count that
 * StepLineCount, LineDiscountFromPercent, LineEditAmounts and ConfirmLineEdit all use.
 * ConfirmLineEdit checks its inputs before it computes or writes anything, so a refused dialog
 * leaves the store untouched. SaveQuickText either writes a text or, for a blank one, deletes it,
 * and InsertQuickText only edits a string.
 */
#include "desk/LineEdit.h"

#include "common/Messages.h"
#include "store/SqlValues.h"
#include "store/Database.h"

#include <QSqlQuery>
#include <algorithm>

namespace tolka::desk {

qint64 LineEditUnitsMilli(const LineEditValues& v) {
    // Packs count only when the goods has a pack tag, so a box value left over on an untagged
    // goods adds nothing.
    return FinalCountMilli(v.count, v.countInBox != 0 ? v.boxes : 0, v.countInBox);
}

// Caps are 99999999 single parts and 999999 packs. With field Boxes on an untagged goods
// (countInBox 0), nothing changes and the values come back as they were.
LineEditValues StepLineCount(const LineEditValues& v, LineCountField field, bool up) {
    constexpr double kMostParts = 99999999;
    constexpr int kMostBoxes = 999999;
    LineEditValues out = v;
    if (field == LineCountField::Parts)
        out.count = up ? std::min(v.count + 1, kMostParts) : std::max(v.count - 1, 0.0);
    else if (v.countInBox != 0)
        out.boxes = up ? std::min(v.boxes + 1, kMostBoxes) : std::max(v.boxes - 1, 0);
    // Only a step down is refused, so an up step at the cap comes back equal to the input.
    // Example: count 1 with no packs, stepping parts down, gives count 0 and 0 units, so v returns
    // unchanged.
    if (!up && LineEditUnitsMilli(out) <= 0) return v;
    return out;
}

// Only the top is capped; values at or below 100 pass through as typed.
double CapLinePercent(double percent) { return std::min(percent, 100.0); }

qint64 LineDiscountFromPercent(const LineEditValues& v, double percent) {
    const qint64 micro = PercentMicro(CapLinePercent(percent));
    // The divisor removes the milli scale of the units, the 100 of a percent and the 1,000,000 of
    // the micro percent. Example: 2 units (2000) at 15000 and 10% gives 2000 × 15000 × 10,000,000
    // / 100,000,000,000 = 3000.
    return RoundRatio(Wide(LineEditUnitsMilli(v)) * v.unitPrice * micro, Wide(1000) * 100 * 1000000);
}

LineAmounts LineEditAmounts(const LineEditValues& v, qint64 secondPrice, const TaxState& tax, long double taxPercent) {
    LineInput in;
    in.price = v.unitPrice;
    in.secondPrice = secondPrice;
    in.countMilli = LineEditUnitsMilli(v);
    in.discount = v.discount;
    in.taxApplies = tax.applies();
    in.taxPercent = taxPercent;
    // Edited lines take the RoundedGross tax base, the same base that writeCount and a merge in
    // AddSelectedStuff use. A newly inserted line uses TruncatedNet.
    in.base = TaxBase::RoundedGross;
    return ComputeLine(in);
}

LineEditOutcome ConfirmLineEdit(const DeskContext& ctx, const TaxState& tax, const WorkingLine& line,
                                const LineEditValues& v) {
    const qint64 units = LineEditUnitsMilli(v);
    // The checks run in order: sign, then size, then units. With 0 units and a discount of 500,
    // the size test (500000 > 0) answers DiscountTooHigh before NoUnits is reached.
    if (v.discount < 0) {
        ShowMyToast(4, LineDiscountInvalid());
        return LineEditOutcome::DiscountNegative;
    }
    // The discount may equal the line's amount, never pass it (compared exactly, in milli-units).
    if (Wide(v.discount) * 1000 > Wide(units) * v.unitPrice) {
        ShowMyToast(4, QStringLiteral("مبلغ تخفیف نمی تواند بیشتر از مبلغ کالا باشد"));
        return LineEditOutcome::DiscountTooHigh;
    }
    if (units <= 0) {
        ShowMyToast(4, QStringLiteral("تعداد نمی تواند صفر باشد"));
        return LineEditOutcome::NoUnits;
    }
    // The line keeps its own second price, whatever goods the entry panel shows now.
    const LineAmounts a = LineEditAmounts(v, line.StuffPrice2, tax, ctx.taxPercent);
    // Matched on StuffID, not on the row ID, so every row of this goods on the terminal gets these
    // values. Boxes are written as 0 for an untagged goods, and the note is trimmed.
    Exec(ctx.db,
         QStringLiteral("update StuffListTemp set StuffCount=:StuffCount,StuffBox=:StuffBox,StuffPriceSum=:StuffPriceSum,"
                        "StuffPrice2Sum=:StuffPrice2Sum,StuffPrice=:StuffPrice,StuffPrice2=:StuffPrice2,"
                        "TaxPrice=:TaxPrice,DisPrice=:DisPrice,StuffDes=:StuffDes,countInBox=:countInBox "
                        "where StuffID=:StuffID and tempId=:tempId"),
         {{"StuffCount", v.count},
          {"StuffBox", v.countInBox != 0 ? v.boxes : 0},
          {"StuffPriceSum", a.sum},
          {"StuffPrice2Sum", a.sum2},
          {"StuffPrice", v.unitPrice},
          {"StuffPrice2", line.StuffPrice2},
          {"TaxPrice", a.tax},
          {"DisPrice", a.discount},
          {"StuffDes", v.note.trimmed()},
          {"countInBox", v.countInBox},
          {"StuffID", line.StuffID},
          {"tempId", ctx.tempId}});
    return LineEditOutcome::Saved;
}

QList<QuickText> LoadQuickTexts(const QSqlDatabase& db) {
    // At most sixteen rows, taken in ID order.
    QSqlQuery q = Exec(db, QStringLiteral("select btnName, tempName from tempText ORDER BY ID LIMIT 16"));
    QList<QuickText> out;
    while (q.next()) out.append({TextOf(q.value(0)), TextOf(q.value(1))});
    return out;
}

bool SaveQuickText(const QSqlDatabase& db, const QString& btnName, const QString& text) {
    const QString t = text.trimmed();
    // A text that is blank after trimming frees the button. That delete runs outside the
    // transaction used below.
    if (t.isEmpty()) {
        DeleteQuickText(db, btnName);
        return false;
    }
    WriteTransaction tx(db);
    QSqlQuery found = Exec(db, QStringLiteral("select ID from tempText where btnName=:btnName"), {{"btnName", btnName}});
    const bool exists = found.next();
    // The select's result is released before the update or insert runs on the same connection.
    found.finish();
    if (exists)
        Exec(db, QStringLiteral("update tempText set tempName=:tempName where btnName=:btnName"),
             {{"tempName", t}, {"btnName", btnName}});
    else
        Exec(db, QStringLiteral("insert into tempText(tempName,btnName) values(:tempName,:btnName)"),
             {{"tempName", t}, {"btnName", btnName}});
    tx.commit();
    return true;
}

void DeleteQuickText(const QSqlDatabase& db, const QString& btnName) {
    Exec(db, QStringLiteral("delete from tempText where btnName=:btnName"), {{"btnName", btnName}});
}

NoteEdit InsertQuickText(const QString& note, int selectionStart, int selectionLength, const QString& quickText) {
    // Start is clamped to 0..size and length to 0..size−start. Example: note "abc" with start 5
    // and length 2 becomes start 3 and length 0, giving "abc x " with the caret at 6.
    const int start = std::clamp(selectionStart, 0, static_cast<int>(note.size()));
    const int length = std::clamp(selectionLength, 0, static_cast<int>(note.size()) - start);
    const QString piece = QLatin1Char(' ') + quickText + QLatin1Char(' ');
    NoteEdit e;
    e.text = note.left(start) + piece + note.mid(start + length);
    e.caret = start + static_cast<int>(piece.size());
    return e;
}

}  // namespace tolka::desk
