/*
 * Turns the update-information service's answer into the start-up window's decisions.
 * FetchVersionAnswer asks the URL from VersionCheckUrl and strips the wrapping characters,
 * LoadUpdJson reads the object into UpdateInfo, and DecideVersionOutcome maps that and the stored
 * mfu mark to status text, colour and which modes open. ReadMfu and StoreMfu read and write the
 * mfu mark in Settings; the outcome's storeMfu says whether it should be written.
 */
#include "sync/VersionCheck.h"

#include "store/Database.h"
#include "sync/Answers.h"
#include "sync/Requests.h"
#include "store/SqlValues.h"

#include <QSqlQuery>

namespace tolka {

UpdateInfo LoadUpdJson(const QString& text) {
    UpdateInfo info;
    rapidjson::Document doc;
    const QByteArray utf8 = text.trimmed().toUtf8();
    doc.Parse(utf8.constData(), static_cast<size_t>(utf8.size()));
    // An unparsable answer or one that is not an object leaves n at -1, the "no usable answer"
    // case.
    if (doc.HasParseError() || !doc.IsObject()) return info;
    // Only the exact text "1" closes the online mode.
    info.disableOnline = MemberText(doc, "disableVeskOnline") == QLatin1String("1");
    const QString result = MemberText(doc, "result");
    info.updForce = result == QLatin1String("2");
    const auto updates = doc.FindMember("updates");
    if (updates != doc.MemberEnd() && updates->value.IsArray()) {
        for (const auto& item : updates->value.GetArray()) {
            if (!item.IsObject()) continue;
            // Every member value of each object in "updates" becomes one percent-decoded note, in
            // document order. Items that are not objects are skipped.
            for (const auto& m : item.GetObject()) info.notes << PercentDecode(JsonText(&m.value), false);
        }
    }
    // A result of "0" means current whatever "msg" says; the notes and the online flag read above
    // are kept.
    if (result == QLatin1String("0")) {
        info.n = 0;
        return info;
    }
    bool ok = false;
    // "msg" carries the update count: "3" gives n = 3. A missing or non-numeric count gives 0, so
    // a parsed answer never yields -1.
    const int n = MemberText(doc, "msg").trimmed().toInt(&ok);
    info.n = ok ? n : 0;
    return info;
}

QString VersionCheckUrl(const ServiceAddresses& addresses, int appUpdNo, qint64 tolkaId) {
    return addresses.updateInfo + QStringLiteral("/api?cmd=getAppSett&appId=3&updNo=") + QString::number(appUpdNo) +
           QStringLiteral("&tolkaId=") + QString::number(tolkaId);
}

QString FetchVersionAnswer(const sync::ServiceContext& services, int appUpdNo, qint64 tolkaId) {
    const QString text = SendCommand(services.timeouts, VersionCheckUrl(services.addresses, appUpdNo, tolkaId));
    // "[{...}]" becomes "{...}". The "" that SendCommand gives on failure returns empty here, and
    // LoadUpdJson turns that into n = -1.
    if (text.size() < 2) return {};
    return text.mid(1, text.size() - 2);
}

namespace {
const QString kOfflineUntilUpdate = QStringLiteral("، تا دریافت نسخه جدید فقط فروش آفلاین امکان پذیر می باشد");
}  // namespace

VersionOutcome DecideVersionOutcome(const UpdateInfo& info, int mfu, bool selfUpdate) {
    VersionOutcome o;
    // No usable answer opens offline and settings but never online. The mfu mark only chooses the
    // status text; with a pending update it adds the offline-only note.
    if (info.n == -1) {
        o.colour = StatusColour::Red;
        o.showRefresh = true;
        if (mfu != 1) {
            o.status = QStringLiteral("خطا در دریافت اطلاعات");
            o.enableOffline = o.enableSettings = true;
        } else {
            // The update cannot be fetched without the service; a shop that cannot sell while its
            // internet is down loses more than an old build costs.
            o.status = QStringLiteral("خطا در دریافت اطلاعات، برنامه نیاز به بروزرسانی دارد") + kOfflineUntilUpdate;
            o.enableOffline = o.enableSettings = true;
        }
        return o;
    }
    // Zero, and any negative count other than -1, counts as current and clears the pending-update
    // mark.
    if (info.n <= 0) {
        o.storeMfu = 0;
        o.colour = StatusColour::Green;
        o.status = QStringLiteral("نسخه برنامه شما بروز می باشد");
        o.enableOnline = !info.disableOnline;
        o.enableOffline = o.enableSettings = true;
        return o;
    }
    o.offerDownload = true;
    // No enable flag is set here, so together with lockModes every mode stays closed.
    if (info.updForce && selfUpdate) {
        o.storeMfu = 1;
        o.lockModes = true;
        o.colour = StatusColour::Red;
        o.status = QString::number(info.n) +
                   QStringLiteral(" بروزرسانی جدید در دسترس است، ورود به برنامه امکان پذیر نمی باشد، برنامه نیاز به بروزرسانی دارد");
    } else if (info.updForce) {
        o.storeMfu = 1;
        o.colour = StatusColour::Red;
        o.status = QString::number(info.n) + QStringLiteral(" بروزرسانی جدید در دسترس است، برنامه نیاز به بروزرسانی دارد") +
                   kOfflineUntilUpdate;
        o.enableOffline = o.enableSettings = true;
    } else {
        o.colour = StatusColour::Orange;
        o.status = QString::number(info.n) +
                   QStringLiteral(" بروزرسانی جدید در دسترس است، پیشنهاد می شود جهت عملکرد بهتر، برنامه را بروزرسانی کنید");
        o.enableOnline = !info.disableOnline;
        o.enableOffline = o.enableSettings = true;
    }
    return o;
}

int ReadMfu(const QSqlDatabase& db) { return static_cast<int>(IntOf(OneValue(db, QStringLiteral("select mfu from Settings")))); }

void StoreMfu(const QSqlDatabase& db, int mfu) {
    WriteTransaction tx(db);
    // The update has no where clause, so every Settings row gets the mark.
    Exec(db, QStringLiteral("update Settings set mfu = :mfu"), {{"mfu", mfu}});
    tx.commit();
}

}  // namespace tolka
