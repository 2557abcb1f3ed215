#pragma once
// The line dialog's arithmetic and its sixteen quick texts (tempText).
#include "desk/DeskTypes.h"
#include "desk/LineMath.h"
#include "desk/WorkingLines.h"

#include <QList>
#include <QString>

namespace tolka::desk {

struct LineEditValues {
    qint64 unitPrice = 0;   // StuffPriceEdit
    qint64 discount = 0;    // StuffDisEdt, a whole amount
    double count = 0;       // StuffCountEdt, single parts
    int boxes = 0;          // StuffBoxEdt
    int countInBox = 0;     // the pack box's tag; 0: the goods has no packs
    QString note;           // StuffDes
};

// Units in milli-units: packs × parts per pack + single parts (packs count only with a tag).
qint64 LineEditUnitsMilli(const LineEditValues& v);

// The dialog's +/− buttons: one single part or one pack more (`up`) or less. A count never drops
// below zero, and a step down that would leave the line without any unit is not taken (the
// values come back unchanged); the boxes' bounds are those of typing.
enum class LineCountField { Parts, Boxes };
LineEditValues StepLineCount(const LineEditValues& v, LineCountField field, bool up);

// A typed percentage above 100 is taken as 100.
double CapLinePercent(double percent);
// RoundAmount(units × unit price × percent / 100), with the percent capped.
qint64 LineDiscountFromPercent(const LineEditValues& v, double percent);

enum class LineEditOutcome { Saved, DiscountTooHigh, DiscountNegative, NoUnits };

// The toast of a negative line discount (4 s).
inline QString LineDiscountInvalid() { return QStringLiteral("مبلغ تخفیف صحیح نمی باشد"); }

// The amounts the dialog writes: base = RoundAmount(unit price × units), tax on base − discount.
LineAmounts LineEditAmounts(const LineEditValues& v, qint64 secondPrice, const TaxState& tax, long double taxPercent);

// Confirms the dialog for the goods of `line`: refuses (with its toast) a negative discount, a
// discount above the line's amount or no units; else rewrites every working line of that goods on this terminal.
LineEditOutcome ConfirmLineEdit(const DeskContext& ctx, const TaxState& tax, const WorkingLine& line,
                                const LineEditValues& v);

struct QuickText {
    QString btnName;   // "Button1" .. "Button16"
    QString tempName;  // the text
};
// The stored texts, the first 16 in stored order.
QList<QuickText> LoadQuickTexts(const QSqlDatabase& db);
// Stores the trimmed text for the button; an empty text frees the button. Returns whether the
// button now has a text.
bool SaveQuickText(const QSqlDatabase& db, const QString& btnName, const QString& text);
void DeleteQuickText(const QSqlDatabase& db, const QString& btnName);

// The note after a quick text was put at the caret: " " + text + " " replaces the selection.
struct NoteEdit {
    QString text;
    int caret = 0;
};
NoteEdit InsertQuickText(const QString& note, int selectionStart, int selectionLength, const QString& quickText);

}  // namespace tolka::desk
