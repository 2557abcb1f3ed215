/*
 * Parses the online services' answer bodies with RapidJSON in place, over a buffer that each
 * Answer owns, after trimming blanks and a leading byte order mark. The helpers around parse
 * unwrap a one-object array into its object, read members as text by dotted path, and build the
 * made-up failure answers. Alongside are URL query percent-encoding and decoding, and a strict
 * UTF-8 check that picks between UTF-8 and the ANSI code page when decoding a body. The buffer
 * must outlive the document, because in-place parsing leaves the document's strings pointing into
 * it.
 */
#include "sync/Answers.h"

#include "common/CodePage.h"

#include <QLocale>
#include <QUrl>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace tolka {

namespace {

// Trim as the answers are trimmed: every control character and blank at both ends. The text is
// cut in place and the start returned, so a large answer is not copied for a trailing newline.
qsizetype TrimBytes(QByteArray& b) {
    // Only the end is cut; leading blanks stay in the buffer and their count is returned for the
    // caller to skip. For example, "  {}\n" (size 5) gives start 2 and end 4: the buffer becomes "
    // {}" and 2 is returned.
    qsizetype start = 0, end = b.size();
    while (start < end && static_cast<unsigned char>(b[start]) <= 0x20) ++start;
    while (end > start && static_cast<unsigned char>(b[end - 1]) <= 0x20) --end;
    b.truncate(end);
    return start;
}

// Walks the path one dot-separated segment at a time: "a.b" looks up "a" in the object, then "b"
// in that value. A non-object at any step, or a missing segment, gives null. An empty path gives
// the object itself.
const rapidjson::Value* Find(const rapidjson::Value& object, const char* path) {
    const rapidjson::Value* v = &object;
    const char* p = path;
    while (*p) {
        const char* dot = p;
        while (*dot && *dot != '.') ++dot;
        if (!v->IsObject()) return nullptr;
        const auto it = v->FindMember(rapidjson::Value(p, static_cast<rapidjson::SizeType>(dot - p)));
        if (it == v->MemberEnd()) return nullptr;
        v = &it->value;
        // Steps past the dot. At the terminator p stays there, which ends the loop, so "a."
        // resolves like "a".
        p = *dot ? dot + 1 : dot;
    }
    return v;
}

}  // namespace

std::unique_ptr<Answer> Answer::parse(QByteArray utf8) {
    auto a = std::make_unique<Answer>();
    a->buffer_ = std::move(utf8);
    qsizetype start = TrimBytes(a->buffer_);
    // A byte order mark left at the start is overwritten with three spaces. The second trim then
    // skips them as blanks, so the large buffer is never shifted.
    if (a->buffer_.mid(start, 3) == "\xEF\xBB\xBF") {
        a->buffer_[start] = ' ';
        a->buffer_[start + 1] = ' ';
        a->buffer_[start + 2] = ' ';
        start = TrimBytes(a->buffer_);
    }
    // An empty or all-blank body never reaches the parser.
    if (start >= a->buffer_.size()) return nullptr;
    a->doc_.ParseInsitu<rapidjson::kParseFullPrecisionFlag>(a->buffer_.data() + start);
    if (a->doc_.HasParseError()) return nullptr;
    return a;
}

// The byte order mark is recognised only at byte 0, and blanks after it are skipped.
bool OpensArray(const QByteArray& b) {
    qsizetype i = 0;
    if (b.startsWith("\xEF\xBB\xBF")) i = 3;
    while (i < b.size() && static_cast<unsigned char>(b[i]) <= 0x20) ++i;
    return i < b.size() && b[i] == '[';
}

QString Answer::text(const char* path) const { return MemberText(doc_, path); }

// Swaps element 0 into a local value, then swaps that value into the root. The old array ends up
// in `first` and is destroyed at return. The root must be a non-empty array.
void Answer::unwrapFirstElement() {
    rapidjson::Value first;
    first.Swap(doc_[0]);
    static_cast<rapidjson::Value&>(doc_).Swap(first);
}

// Int64 is tested before Uint64, so values that fit a signed integer print as signed. Only values
// above the signed range take the unsigned branch. Other numbers print as the shortest round-trip
// double, for example 1.5 as "1.5". Objects and arrays are written back as compact JSON.
QString JsonText(const rapidjson::Value* v) {
    if (!v || v->IsNull()) return {};
    if (v->IsString()) return QString::fromUtf8(v->GetString(), static_cast<qsizetype>(v->GetStringLength()));
    if (v->IsBool()) return v->GetBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v->IsInt64()) return QString::number(v->GetInt64());
    if (v->IsUint64()) return QString::number(v->GetUint64());
    if (v->IsNumber()) return QString::number(v->GetDouble(), 'g', QLocale::FloatingPointShortest);
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    v->Accept(w);
    return QString::fromUtf8(buf.GetString(), static_cast<qsizetype>(buf.GetSize()));
}

QString MemberText(const rapidjson::Value& object, const char* path) { return JsonText(Find(object, path)); }

AnswerPtr ParseAnswerBytes(QByteArray utf8) {
    AnswerPtr a = Answer::parse(std::move(utf8));
    if (!a) return nullptr;
    // Only a one-element array holding an object is unwrapped; longer arrays stay record lists.
    if (a->isArray() && a->root().Size() == 1 && a->root()[0].IsObject()) a->unwrapFirstElement();
    return a;
}

AnswerPtr ParseListAnswerBytes(QByteArray utf8) {
    AnswerPtr a = Answer::parse(std::move(utf8));
    if (!a) return nullptr;
    // An object without "result" is a one-record list and stays wrapped.
    if (a->isArray() && a->root().Size() == 1 && a->root()[0].IsObject() && a->root()[0].HasMember("result"))
        a->unwrapFirstElement();
    return a;
}

AnswerPtr ParseAnswer(const QString& text) { return ParseAnswerBytes(text.toUtf8()); }

AnswerPtr ParseAnswerObject(const QString& text) {
    AnswerPtr a = Answer::parse(text.toUtf8());
    if (!a) return nullptr;
    if (a->isObject()) return a;
    // Unlike ParseAnswerBytes, any non-empty array whose first element is an object gives that
    // object, and the other elements are dropped.
    if (a->isArray() && a->root().Size() > 0 && a->root()[0].IsObject()) {
        a->unwrapFirstElement();
        return a;
    }
    return nullptr;
}

// The answer is built as a one-element array, so ParseAnswerBytes unwraps it and the result's root
// is the object.
AnswerPtr SyntheticAnswer(const char* error) {
    QByteArray text = "[{\"result\":\"0\",\"error\":\"";
    text += error;
    text += "\"}]";
    return ParseAnswerBytes(std::move(text));
}

QString EncodeQueryValue(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QString PercentDecode(const QString& text, bool plusIsSpace) {
    QByteArray b = text.toUtf8();
    // '+' is replaced before decoding, so an encoded "%2B" still decodes to a plus.
    if (plusIsSpace) b.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(b));
}

bool IsValidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned int cp;
        // The lead byte gives the number of continuation bytes and the payload bits it carries.
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            // A continuation byte in lead position, or any byte from 0xF8 up, is rejected.
            return false;
        }
        // Fewer than `extra` bytes remain after the lead byte, so the sequence is cut off.
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, which is valid. C0 80 gives 0,
            // which is below 0x80 and rejected as overlong.
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        p += extra + 1;
    }
    return true;
}

QString DecodeAnswerText(const QByteArray& body) {
    // A single malformed sequence sends the whole body through the ANSI code page.
    return IsValidUtf8(body) ? QString::fromUtf8(body) : FromAnsi(body);
}

}  // namespace tolka
