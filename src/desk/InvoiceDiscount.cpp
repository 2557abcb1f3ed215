/*
 * Amount rules behind the desk's invoice discount and tax switch: the payable from the total and
 * the discount, a typed percent turned into a discount, the last three digits offered as a trim,
 * and the switch's view, read from and written to the checkTax setting.
 */
#include "desk/InvoiceDiscount.h"

#include "common/Amounts.h"
#include "common/Messages.h"
#include "common/TextUtils.h"
#include "desk/LineMath.h"
#include "store/ConfigIni.h"
#include "store/Paths.h"

#include <QLocale>
#include <cmath>

namespace tolka::desk {

qint64 Payable(qint64 deskTotal, qint64 invoiceDiscount) { return deskTotal - invoiceDiscount; }

std::optional<qint64> PayableAfterDiscountChange(qint64 deskTotal, qint64 newDiscount) {
    // A discount above the total is refused; one equal to the total leaves a payable of 0.
    if (deskTotal - newDiscount < 0) return std::nullopt;
    return deskTotal - newDiscount;
}

bool PercentConversionOffered(qint64 payable) { return payable > 0; }

std::optional<qint64> DiscountFromPercent(const QString& answer, qint64 deskTotal) {
    // "۵" as the screen shows it is 5.
    const double percent = TextToReal(LatinNumberText(answer), -1);
    // Rejects values outside 0..100, including unparsed text (-1) and NaN, which fails both
    // comparisons.
    if (!(percent >= 0 && percent <= 100)) {
        ShowMyToast(1, QStringLiteral("درصد وارد شده صحیح نمی باشد"));
        return std::nullopt;
    }
    if (percent == 0) return 0;
    // For example, 12.5% of 840,000 gives 105,000.
    return RoundRatio(Wide(PercentMicro(percent)) * deskTotal, Wide(100) * 1000000);
}

std::optional<qint64> ThousandsTrim(qint64 payable) {
    // A payable at or below zero has no thousands to round off.
    if (payable <= 0) return std::nullopt;
    const QString text = QString::number(payable);
    // 1,234,567 offers 567 and 1,250,000 offers 0; a payable of 999 or less offers nothing.
    if (text.size() <= 3) return std::nullopt;
    return text.right(3).toLongLong();
}

QString TaxLabel(long double taxPercent) {
    const QString number = QLocale().toString(static_cast<double>(taxPercent), 'g', QLocale::FloatingPointShortest);
    return QStringLiteral("ارزش افزوده (") + number + QStringLiteral("%)");
}

TaxSwitchView TaxSwitchOnShow(long double taxPercent) {
    TaxSwitchView v;
    if (taxPercent == 0) {
        v.state = {false, 1};
        v.struckOut = true;
        v.label = QStringLiteral("ارزش افزوده (0%)");
        return v;
    }
    // A missing setting means on; any value but 1 means off.
    const bool on = ReadConfigInt(QStringLiteral("checkTax"), 1) == 1;
    v.state = {on, static_cast<quint8>(on ? 0 : 1)};
    v.struckOut = !on;
    v.label = TaxLabel(taxPercent);
    return v;
}

TaxSwitchView ToggleTaxSwitch(const TaxSwitchView& current) {
    TaxSwitchView v = current;
    v.state.taxSwitch = !current.state.taxSwitch;
    v.struckOut = !v.state.taxSwitch;
    // Written on every toggle, so the next TaxSwitchOnShow starts from it.
    WriteConfigValue(ConfigIniPath(), QStringLiteral("checkTax"), v.state.taxSwitch ? QStringLiteral("1") : QStringLiteral("0"));
    return v;
}

}  // namespace tolka::desk
