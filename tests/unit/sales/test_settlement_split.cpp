// Confirming the settlement: the split the desk saves with.
#include "sales/Settlement.h"

#include <gtest/gtest.h>

using namespace tolka;
using namespace tolka::sales;

// A negative cash or card amount would count as paid back; it is refused and the desk's split
// stays as it was.
TEST(SettlementSplit, NegativeCashOrCardIsRefused) {
    struct Case {
        const char* what;
        SplitBoxes boxes;
        const char* toast;  // nullptr: accepted
    };
    const Case cases[] = {
        {"negative cash", {100000, -5000, 105000}, "مبلغ نقدی صحیح نمی باشد"},
        {"negative card", {100000, 105000, -5000}, "مبلغ کارتخوان صحیح نمی باشد"},
        {"both negative", {100000, -1, -1}, "مبلغ نقدی صحیح نمی باشد"},
        {"nothing paid yet", {100000, 0, 0}, nullptr},
        {"split", {100000, 40000, 60000}, nullptr},
    };
    for (const Case& c : cases) {
        SettlementState desk;
        desk.PosID = 7;
        desk.PosPrice = 123;
        const auto refusal = ConfirmSettlement(c.boxes, true, 5, false, &desk);
        if (c.toast) {
            ASSERT_TRUE(refusal.has_value()) << c.what;
            EXPECT_EQ(refusal->text, QString::fromUtf8(c.toast)) << c.what;
            EXPECT_EQ(desk.PosID, 7) << c.what;
            EXPECT_EQ(desk.PosPrice, 123) << c.what;
        } else {
            EXPECT_FALSE(refusal.has_value()) << c.what;
            EXPECT_EQ(desk.PosPrice, c.boxes.card) << c.what;
            EXPECT_EQ(desk.PosNaghdPrice, c.boxes.cash) << c.what;
        }
    }
}
