#pragma once
// Sending an amount to a bank card reader on the shop's network. Each bank's reader wants its
// own request, so the request is built from the bank's template (posbank_params) with the
// amount put in for "%price%". The request carries no cookie: the online session belongs to the
// accounting service and is never shown to a device on the shop's network.
#include "sync/ServiceContext.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace tolka::cardreader {

struct CardReaderRequest {
    bool isPost = false;   // POST with a JSON body, else GET
    QString address;       // posIp, and ":" + posPort when the port is set
    QString query;         // the filled pParams ("&winApp=1" is added when it is sent)
    QString body;          // the filled pBody
    QString resJsonVal;    // path of the reader's confirmation in its answer
};

// Every occurrence of "%price%" (matched with case) replaced by the amount's digits.
QString FillPriceTemplate(const QString& text, qint64 price);

// The request for `price` to card-reader account `posId`; nothing when the amount or the account
// is 0, or the account, its bank, its address or its template is missing. An empty address
// stops too (it would otherwise reach the online service), and so does one whose scheme is
// neither http nor https.
std::optional<CardReaderRequest> BuildCardReaderRequest(const QSqlDatabase& db, qint64 posId, qint64 price);

struct CardReaderOutcome {
    bool sent = false;      // a request was built and sent
    bool answered = false;  // the reader answered with a status of 200 to 299
    QString confirmation;   // the value at resJsonVal in the answer
};

// Builds and sends on the calling thread with the transport's time-outs `t` (by default 10 s to
// connect, 300 s in all, as for the online service). For tests.
CardReaderOutcome SendPriceToPosDeviceNow(qint64 posId, qint64 price, const TransportTimeouts& t = {});

// Returns at once: the request is built here and sent by the reader's own worker (one per
// reader, at most as many as PosBank defines), and its outcome is only logged when it fails. A
// reader takes one request at a time: false while an earlier request to the same reader is
// waiting or under way (or every worker is busy with another reader, or the program is ending).
// An amount of 0 or less is never sent. Throws DbError when the store cannot be read (the
// reader's request or the readers defined); nothing is handed to a reader then.
bool sendPriceToPosDevice(qint64 posId, qint64 price);

// Ends the workers: requests not yet sent are dropped, those under way are aborted (libcurl's
// progress call), so it returns within a moment even while a reader waits for a card. Runs when
// the application quits, and at the latest at exit. A later request starts the workers again.
void StopCardReaderRequests();

// Workers alive now (for tests).
int CardReaderWorkers();

// A payment waits for the customer at the reader; longer than that is a reader that is gone.
inline constexpr int kReaderDeadlineMs = 120000;

}  // namespace tolka::cardreader
