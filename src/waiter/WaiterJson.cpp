/*
 * Turns texts and numbers into the forms the waiter app reads. AppendEncoded percent-encodes a
 * text as UTF-8, and both EncodedText and JsonWriter::encoded build on it. JsonWriter adds the
 * encoded and general-number values to the rapidjson writer. ErrorAnswer writes a refusal object
 * and then passes it through SpacedAfterResult for its single blank.
 */
#include "waiter/WaiterJson.h"

#include <cmath>

namespace tolka::waiter {

void AppendEncoded(const QString& text, std::string& out) {
    static const char hex[] = "0123456789ABCDEF";
    // Every UTF-16 unit becomes at most 3 UTF-8 bytes, each at most 3 characters.
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(text.size()) * 9);
    char* p = out.data() + at;
    auto byte = [&p](unsigned char b) {
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                           b == '.' || b == '_' || b == '~';
        if (plain) {
            *p++ = static_cast<char>(b);
        } else {
            p[0] = '%';
            // The high nibble comes first: byte 0xC3 becomes "%C3".
            p[1] = hex[b >> 4];
            p[2] = hex[b & 15];
            p += 3;
        }
    };
    const qsizetype n = text.size();
    const QChar* s = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i].unicode();
        // A pair is joined only when a low half really follows. U+1F600 then takes the four-byte
        // branch and writes 12 characters for its 2 units.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), s[++i].unicode());
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;  // a lone half of a pair, as UTF-8 conversion writes it
        }
        if (c < 0x80) {
            byte(static_cast<unsigned char>(c));
        } else if (c < 0x800) {
            byte(static_cast<unsigned char>(0xC0 | (c >> 6)));
            byte(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            byte(static_cast<unsigned char>(0xE0 | (c >> 12)));
            byte(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
            byte(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        } else {
            byte(static_cast<unsigned char>(0xF0 | (c >> 18)));
            byte(static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
            byte(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
            byte(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        }
    }
    // Trims the worst-case room down to what was written. A text of "a" used 1 of its 9 reserved
    // bytes.
    out.resize(static_cast<size_t>(p - out.data()));
}

QByteArray EncodedText(const QString& text) {
    std::string out;
    // Only a hint: AppendEncoded resizes to its own worst case anyway.
    out.reserve(static_cast<size_t>(text.size()) * 6);
    AppendEncoded(text, out);
    return QByteArray::fromStdString(out);
}

JsonWriter& JsonWriter::encoded(const QString& value) {
    scratch_.assign(1, '"');
    AppendEncoded(value, scratch_);
    scratch_.push_back('"');
    // Passed raw because the encoded content is only unreserved characters and %XX, so nothing in
    // it needs JSON escaping.
    w_.RawValue(scratch_.data(), scratch_.size(), rapidjson::kStringType);
    return *this;
}

QString GeneralNumber(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    // Whole values below 10^15 fit a qint64 exactly and drop the decimal part: 12.0 gives "12",
    // while 12.5 goes on to 'g' and gives "12.5".
    if (value == std::trunc(value) && std::fabs(value) < 1e15) return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

JsonWriter& JsonWriter::text(const QString& value) { return text(value.toUtf8()); }

JsonWriter& JsonWriter::general(double value) {
    if (!std::isfinite(value)) return number(0);
    if (value == std::trunc(value) && std::fabs(value) < 1e15) return number(static_cast<qint64>(value));
    // The 'g' form is plain ASCII with a '.', so Latin-1 bytes make a valid raw JSON number.
    const QByteArray t = QString::number(value, 'g', 15).toLatin1();
    w_.RawValue(t.constData(), static_cast<size_t>(t.size()), rapidjson::kNumberType);
    return *this;
}

std::string SpacedAfterResult(std::string json) {
    // {"result":"X",  is 14 characters; the blank goes right after them.
    static const std::string head = "{\"result\":\"";
    // Index 13 is a comma only when the result value is a single character, as in {"result":"0",.
    // A longer result is left unchanged.
    if (json.compare(0, head.size(), head) == 0 && json.size() > 14 && json[13] == ',') json.insert(json.begin() + 14, ' ');
    return json;
}

std::string ErrorAnswer(const QString& msg) {
    JsonWriter w;
    w.beginObject().key("result").text(QByteArray("0")).key("msg").text(msg).endObject();
    return SpacedAfterResult(w.take());
}

}  // namespace tolka::waiter
