/*
 * Checks how the version check turns the service's answer into an UpdateInfo with LoadUpdJson, and
 * then into a VersionOutcome with DecideVersionOutcome. The outcome switches online selling,
 * offline selling and settings, and says whether to offer a download. A table of answers, each
 * with a stored mfu value and a flag for whether the program can update itself, runs through both
 * functions in turn. A second test fetches a real answer from the reference service, checks the
 * query it sent, and round-trips mfu through the database.
 */
#include "store/Database.h"
#include "support/RefServiceFixture.h"
#include "support/TempDb.h"
#include "sync/VersionCheck.h"

#include <gtest/gtest.h>

using namespace tolka;

TEST(VersionCheck, AnswersBecomeOutcomes) {
    // n is the update count LoadUpdJson reads, or -1 when the answer does not parse. storeMfu is
    // the mfu value the outcome asks to store, or -1 for none. statusStart only has to begin the
    // status text.
    struct Case {
        const char* answer;
        int mfu;
        bool selfUpdate;
        int n;
        bool online, offline, settings, download;
        int storeMfu;
        const char* statusStart;
    };
    const Case cases[] = {
        {"", 0, false, -1, false, true, true, false, -1, "خطا در دریافت اطلاعات"},
        // The service out of reach: no update can be fetched, so offline selling stays open.
        {"not json", 1, true, -1, false, true, true, false, -1,
         "خطا در دریافت اطلاعات، برنامه نیاز به بروزرسانی دارد، تا دریافت نسخه جدید فقط فروش آفلاین"},
        {R"({"result":"0","msg":"0"})", 1, false, 0, true, true, true, false, 0, "نسخه برنامه شما بروز می باشد"},
        {R"({"result":"0","disableVeskOnline":"1"})", 0, false, 0, false, true, true, false, 0, "نسخه برنامه"},
        {R"({"result":"1","msg":"3","updates":[{"a":"%D9%86%D8%B3%D8%AE%D9%87+2"}]})", 0, false, 3, true, true, true, true,
         -1, "3 بروزرسانی جدید در دسترس است، پیشنهاد"},
        {R"({"result":"2","msg":"1"})", 0, true, 1, false, false, false, true, 1, "1 بروزرسانی جدید در دسترس است، ورود"},
        // Without a way to update itself, a mandatory update leaves offline selling open and says so.
        {R"({"result":"2","msg":"1"})", 0, false, 1, false, true, true, true, 1,
         "1 بروزرسانی جدید در دسترس است، برنامه نیاز به بروزرسانی دارد، تا دریافت نسخه جدید فقط فروش آفلاین"},
        {"not json", 1, false, -1, false, true, true, false, -1,
         "خطا در دریافت اطلاعات، برنامه نیاز به بروزرسانی دارد، تا دریافت نسخه جدید فقط فروش آفلاین"},
        // A count that is no number reads as current, whatever the result says.
        {R"({"result":"1","msg":"x"})", 0, false, 0, true, true, true, false, 0, "نسخه برنامه"},
    };
    for (const Case& c : cases) {
        // Labels any failure with its answer text, so a broken row can be told apart from the
        // other rows.
        SCOPED_TRACE(c.answer);
        const UpdateInfo info = LoadUpdJson(QString::fromUtf8(c.answer));
        EXPECT_EQ(info.n, c.n);
        const VersionOutcome o = DecideVersionOutcome(info, c.mfu, c.selfUpdate);
        EXPECT_EQ(o.enableOnline, c.online);
        EXPECT_EQ(o.enableOffline, c.offline);
        EXPECT_EQ(o.enableSettings, c.settings);
        EXPECT_EQ(o.offerDownload, c.download);
        EXPECT_EQ(o.storeMfu, c.storeMfu);
        EXPECT_TRUE(o.status.startsWith(QString::fromUtf8(c.statusStart))) << o.status.toStdString();
    }
    // Notes come from every member of every object in updates, in order. Percent escapes are
    // decoded, while the plus sign stays as written.
    const UpdateInfo notes = LoadUpdJson(QString::fromUtf8(R"({"result":"1","msg":"3","updates":[{"a":"%D9%86%D8%B3%D8%AE%D9%87+2","b":"x"},{"c":"y"}]})"));
    EXPECT_EQ(notes.notes, (QStringList{QStringLiteral("نسخه+2"), QStringLiteral("x"), QStringLiteral("y")}));
}

TEST(VersionCheck, AsksTheServiceWithThisBuildsNumber) {
    test::TempDb db;
    test::RefServiceFixture service;
    refservice::AppSettings app;
    app.latestUpdNo = 3;
    app.notes = {QStringLiteral("بهبود سرعت")};
    service->setAppSettings(app);
    // The service's latest number is 3 and this build sends updNo 1, so the answer reports 2
    // updates and carries the service's one note.
    const UpdateInfo info = LoadUpdJson(FetchVersionAnswer(service.services(), 1, 1001));
    EXPECT_EQ(info.n, 2);
    EXPECT_EQ(info.notes, QStringList{QStringLiteral("بهبود سرعت")});
    const auto asked = service->requestsTo(QStringLiteral("/api"));
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.last().param(QStringLiteral("cmd")), QStringLiteral("getAppSett"));
    EXPECT_EQ(asked.last().param(QStringLiteral("updNo")), QStringLiteral("1"));
    EXPECT_EQ(asked.last().param(QStringLiteral("tolkaId")), QStringLiteral("1001"));

    // Storing mfu and reading it back goes through the test database that TempDb set up.
    StoreMfu(Db(), 1);
    EXPECT_EQ(ReadMfu(Db()), 1);
}
