#pragma once
// What the real service accepts of a request's query: the parameters each command takes, in
// the order the terminal sends them, each once, every value percent-encoded (only unreserved
// characters left as they are), and numbers where the service reads numbers. The reference
// service refuses anything else, so the terminal's tests see what a real service would do.
#include <QString>
#include <string>

namespace tolka::refservice {

// "" when the request is acceptable, otherwise why it is refused. `rawQuery` is the query as it
// came on the wire (without '?'); `command` the value of "cmd" or "api".
QString CheckRequestQuery(const QString& path, const QString& command, const std::string& rawQuery);

// "" when the upload body is the service's document shape: an items list of line objects with
// the members the service reads, and, when present, a payments list.
QString CheckDocumentBody(const std::string& body);

}  // namespace tolka::refservice
