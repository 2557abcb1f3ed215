/*
 * Gives online tests a temporary database, the program-wide settings cache loaded from it, and a
 * reference service on loopback. db is built before svc because of the member order.
 */
#pragma once
// A temporary store with its settings loaded, and the reference service on loopback.
#include "store/Database.h"
#include "store/SettingsCache.h"
#include "support/RefServiceFixture.h"
#include "support/TempDb.h"

#include <gtest/gtest.h>

namespace tolka::test {

class OnlineTest : public ::testing::Test {
protected:
    OnlineTest() { Settings().replace(LoadSettingsRow(Db())); }

    refservice::RefService& service() { return svc.service(); }
    // Counts logins as all /api requests minus those whose cmd is not loginUser.
    int loginsSent() const { return const_cast<RefServiceFixture&>(svc)->requestsTo(QStringLiteral("/api")).count() - commandsSent(); }
    int commandsSent() const {
        int n = 0;
        for (const auto& r : const_cast<RefServiceFixture&>(svc)->requestsTo(QStringLiteral("/api")))
            if (r.param(QStringLiteral("cmd")) != QLatin1String("loginUser")) ++n;
        return n;
    }

    TempDb db;
    RefServiceFixture svc;
};

}  // namespace tolka::test
