#pragma once
#include "store/Database.h"
#include "store/SqlValues.h"
#include "store/SettingsCache.h"
#include "support/RefServiceFixture.h"
#include "support/TempDb.h"

#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

namespace tolka::test {

// A temporary store with its settings loaded, the reference service on loopback, and a
// recorder for what would have been shown.
class AccountTest : public ::testing::Test {
protected:
    AccountTest() { Settings().replace(LoadSettingsRow(Db())); }

    refservice::RefService& service() { return svc.service(); }

    static QVariant Column(const char* name) {
        return OneValue(Db(), QStringLiteral("select %1 from Settings").arg(QLatin1String(name)));
    }
    static void SetColumn(const char* name, const QVariant& value) {
        Exec(Db(), QStringLiteral("update Settings set %1=:v").arg(QLatin1String(name)), {{"v", value}});
    }
    QList<refservice::RecordedRequest> logins() const {
        QList<refservice::RecordedRequest> out;
        for (const auto& r : const_cast<RefServiceFixture&>(svc)->requestsTo(QStringLiteral("/api")))
            if (r.param(QStringLiteral("cmd")) == QLatin1String("loginUser")) out.append(r);
        return out;
    }

    TempDb db;
    RefServiceFixture svc;
    RecordingSink sink;
    AccountContext acct = svc.account();  // what the tests hand to the account subsystem
};

}  // namespace tolka::test
