// Saves desk factors in a loop until killed: the victim of the crash-safety harness.
// Usage: save_loop <Tolka.db>
#include "sales/DeskSale.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    tolka::SetDatabasePath(QString::fromLocal8Bit(argv[1]));
    const QString guid = QStringLiteral("crash-harness");
    tolka::sales::DeskIdentity id;
    id.userId = 1;
    id.deviceGuid = guid;
    id.storeId = QStringLiteral("1");
    // A fixed working day that never turns, so every receipt number must be new.
    const tolka::sales::SaleClock clock{QStringLiteral("1403/05/10"), QStringLiteral("10:00:00")};
    for (qint64 i = 0;; ++i) {
        tolka::sales::DeskSaleInput in;
        in.payable = 3000;
        in.cashPrice = 3000;
        in.customerText = QStringLiteral("نقدی");
        if (tolka::sales::saveFactorDB(in, id, clock) < 0) return 1;
        std::printf("%lld\n", static_cast<long long>(i));
        std::fflush(stdout);
    }
}
