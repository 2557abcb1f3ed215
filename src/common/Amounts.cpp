/*
 * Turns computed amounts into whole numbers and then into display text. RoundAmount settles a long
 * double sum, and GroupThousands puts commas into a digit string. From there the Latin path places
 * the sign, and the Persian path swaps digits and separators for Persian ones. AmountText and
 * PersianAmountText chain these for a qint64, and LatinNumberText maps typed Persian or Arabic
 * numbers back to Latin characters.
 */
#include "common/Amounts.h"

#include "common/TextFold.h"

#include <cmath>
#include <limits>

namespace tolka {

qint64 RoundAmount(long double v) {
    if (std::isnan(v)) return 0;
    // llroundl is undefined outside the range; a saturated amount is at least visibly wrong.
    constexpr long double kMax = static_cast<long double>(std::numeric_limits<qint64>::max());
    constexpr long double kMin = static_cast<long double>(std::numeric_limits<qint64>::min());
    // Using >= also catches a value equal to the converted limit, which long double may have
    // rounded up past qint64's largest value.
    if (v >= kMax) return std::numeric_limits<qint64>::max();
    if (v <= kMin) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::llroundl(v));
}

QString GroupThousands(const QString& digits) {
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    // Walks from the last character, so count is the position from the right: "1234567" takes a
    // comma after "567" and after "234", giving "1,234,567", while i > 0 keeps one off the front.
    for (qsizetype i = n - 1, count = 1; i >= 0; --i, ++count) {
        out.prepend(digits.at(i));
        // A sign is not a digit: "-123456" is "-123,456", never "-,123,456".
        const bool afterSign = i == 1 && digits.at(0) == QLatin1Char('-');
        if (count % 3 == 0 && i > 0 && !afterSign) out.prepend(QLatin1Char(','));
    }
    return out;
}

QString SignPlaced(const QString& amountText) {
    const bool negative = amountText.size() > 1 &&
                          (amountText.at(0) == QLatin1Char('-') || amountText.at(0) == QChar(0x2212)) &&
                          amountText.at(1).isDigit();
    // U+200E is the left-to-right mark, so the minus stays on the digits' left.
    return negative ? QChar(0x200E) + amountText : amountText;
}

QString AmountText(qint64 v) { return SignPlaced(GroupThousands(QString::number(v))); }

QString LatinNumberText(QStringView text) {
    QString out = LatinDigits(text);
    for (QChar& c : out) {
        switch (c.unicode()) {
        case 0x066B: c = QLatin1Char('.'); break;  // Arabic decimal separator
        case 0x066C:                               // Arabic thousands separator
        case 0x060C: c = QLatin1Char(','); break;  // Persian comma
        default: break;
        }
    }
    return out;
}

QString PersianNumberText(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Persian digits form one run from U+06F0, so '7' becomes U+06F0 + 7.
        if (u >= u'0' && u <= u'9') out += QChar(char16_t(0x06F0 + (u - u'0')));
        else if (u == u',') out += QChar(0x066C);
        else if (u == u'.') out += QChar(0x066B);
        else out += c;
    }
    return out;
}

// A negative amount keeps its ASCII minus here and gets no left-to-right mark.
QString PersianAmountText(qint64 v) { return PersianNumberText(GroupThousands(QString::number(v))); }

}  // namespace tolka
