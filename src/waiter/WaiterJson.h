#pragma once
// The texts the waiter app reads: JSON written key by key in a fixed order (a key may repeat),
// with every text escaped by the writer. "Encoded" texts are percent-encoded first, as the app
// decodes them.
#include <QByteArray>
#include <QString>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string>

namespace tolka::waiter {

// Percent-encoding of a URL query value (UTF-8; letters, digits and "-._~" stay).
QByteArray EncodedText(const QString& text);
// The same, appended to `out`.
void AppendEncoded(const QString& text, std::string& out);

// A percent as the system writes it: no decimal part for whole values, else up to 15
// significant digits with a '.' (a JSON number must use '.'). Not finite: "0".
QString GeneralNumber(double value);

class JsonWriter {
public:
    JsonWriter() : buf_(nullptr, 32768), w_(buf_) {}
    JsonWriter& beginObject() { w_.StartObject(); return *this; }
    JsonWriter& endObject() { w_.EndObject(); return *this; }
    JsonWriter& beginArray() { w_.StartArray(); return *this; }
    JsonWriter& endArray() { w_.EndArray(); return *this; }
    JsonWriter& key(const char* name) { w_.Key(name); return *this; }
    JsonWriter& text(const QString& value);
    JsonWriter& text(const QByteArray& utf8) {
        w_.String(utf8.constData(), static_cast<rapidjson::SizeType>(utf8.size()));
        return *this;
    }
    // Written as it is encoded: the encoded form needs no JSON escaping.
    JsonWriter& encoded(const QString& value);
    JsonWriter& number(qint64 value) { w_.Int64(value); return *this; }
    // A bare number in the general form above.
    JsonWriter& general(double value);
    std::string take() const { return std::string(buf_.GetString(), buf_.GetSize()); }

private:
    rapidjson::StringBuffer buf_;
    rapidjson::Writer<rapidjson::StringBuffer> w_;
    std::string scratch_;
};

// {"result":"0", "msg":<msg>}: refusals and failures, written with exactly one blank after the
// first comma, as the terminal has always written them (so are the ok answers of "loginUser"
// and "sendPriceToPosDevice"; every other answer has no blanks).
std::string ErrorAnswer(const QString& msg);
// Puts that blank after {"result":"X", of an object written by JsonWriter.
std::string SpacedAfterResult(std::string json);

}  // namespace tolka::waiter
