#pragma once
// Answers of the online services: JSON parsed with RapidJSON, in place where the text allows,
// so a goods list of a hundred megabytes is not copied again and again.
#include <QByteArray>
#include <QString>
#include <memory>
#include <rapidjson/document.h>

namespace tolka {

class Answer {
public:
    // Parses UTF-8 JSON (blanks around it are allowed). Null for anything that is not JSON.
    static std::unique_ptr<Answer> parse(QByteArray utf8);

    const rapidjson::Value& root() const { return doc_; }
    rapidjson::Document& document() { return doc_; }
    bool isObject() const { return doc_.IsObject(); }
    bool isArray() const { return doc_.IsArray(); }

    // A member of the root object read as text (see JsonText); "" when the root is not an
    // object or the member is missing. `path` may name nested members as "a.b".
    QString text(const char* path) const;

    // Makes the root the object at index 0 of the root array (callers check it is one).
    void unwrapFirstElement();

    // Made up by the transport because no usable answer came (no network, refused, cut off):
    // the service may never have seen the request.
    bool noAnswer() const { return noAnswer_; }
    void setNoAnswer() { noAnswer_ = true; }

private:
    QByteArray buffer_;  // the parsed text; strings of doc_ point into it
    rapidjson::Document doc_;
    bool noAnswer_ = false;
};
using AnswerPtr = std::unique_ptr<Answer>;

// The text form of a value: a string's content, a number's decimal text, "true"/"false",
// "" for null or a missing value, and the JSON text of an object or array.
QString JsonText(const rapidjson::Value* value);
// `path` names a member, or nested members as "a.b"; "" when any step is missing.
QString MemberText(const rapidjson::Value& object, const char* path);

// Trim; empty or not JSON gives null; an array of exactly one object gives that object;
// anything else as parsed (an object, or a record list).
AnswerPtr ParseAnswer(const QString& text);
AnswerPtr ParseAnswerBytes(QByteArray utf8);
// A record list as it came, however many records it holds; only a status answer in an array of
// one (an object with "result") is unwrapped like ParseAnswerBytes does. Empty or not JSON: null.
AnswerPtr ParseListAnswerBytes(QByteArray utf8);
// Bodies from this size on that open an array are record lists, never status answers: they are
// read while they arrive (StreamListFromHost), never parsed into a tree.
inline constexpr qsizetype kUnparsedListFrom = 1 << 20;
// Whether the first character after blanks (and a byte order mark) is '['.
bool OpensArray(const QByteArray& utf8);
// Trim; empty or not JSON gives null; an object as it is; an array whose first element is an
// object gives that object; anything else null.
AnswerPtr ParseAnswerObject(const QString& text);

// The answers the transport makes up itself, already parsed: {"result":"0","error":<error>}.
inline constexpr const char* kResponseFail = "Response Fail!";
inline constexpr const char* kInvalidJson = "Invalid JSON";
AnswerPtr SyntheticAnswer(const char* error);

// Percent-encoding of a URL query value (UTF-8, everything but unreserved characters escaped).
QString EncodeQueryValue(const QString& value);
// Percent-escapes decoded as UTF-8; with `plusIsSpace` every '+' becomes a space first.
QString PercentDecode(const QString& text, bool plusIsSpace);

// Whether `bytes` are well-formed UTF-8.
bool IsValidUtf8(const QByteArray& bytes);
// UTF-8 when the bytes are well-formed, otherwise the system's ANSI code page (Windows-1256).
QString DecodeAnswerText(const QByteArray& body);

}  // namespace tolka
