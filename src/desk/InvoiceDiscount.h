#pragma once
// The invoice-level amounts under the working lines: the invoice discount with its two
// shortcuts (percent conversion, thousands trim), the payable amount, and the tax switch.
#include "desk/DeskTypes.h"

#include <QString>
#include <optional>

namespace tolka::desk {

// The payable: DeskTotal (tax included) less the invoice discount.
qint64 Payable(qint64 deskTotal, qint64 invoiceDiscount);

// A new invoice discount changes the payable only while it does not pass DeskTotal; a larger one
// leaves the payable as it was (the save refuses it).
std::optional<qint64> PayableAfterDiscountChange(qint64 deskTotal, qint64 newDiscount);

// The percent conversion is offered only while something is payable.
bool PercentConversionOffered(qint64 payable);
// The discount for a typed percent of DeskTotal (the total including tax), as a whole amount.
// An answer that is not a number or lies outside 0..100 shows "درصد وارد شده صحیح نمی باشد" and
// gives nothing (the discount stays).
std::optional<qint64> DiscountFromPercent(const QString& answer, qint64 deskTotal);

// The thousands trim: the last three digits of the rounded payable become the discount; nothing
// for a payable of three digits or fewer.
std::optional<qint64> ThousandsTrim(qint64 payable);

// The tax card.
struct TaxSwitchView {
    TaxState state;
    bool struckOut = true;
    QString label;
};
// "ارزش افزوده (" + the percent in its shortest decimal form + "%)".
QString TaxLabel(long double taxPercent);
// When the desk is shown: with a tax percent, "checkTax" (1 when unreadable) decides; without,
// the switch is off, WithoutTax is 1 and the label keeps "ارزش افزوده (0%)".
TaxSwitchView TaxSwitchOnShow(long double taxPercent);
// A click on the tax card: flips the switch and stores it as "checkTax". WithoutTax and the
// lines already written keep what they have.
TaxSwitchView ToggleTaxSwitch(const TaxSwitchView& current);

}  // namespace tolka::desk
