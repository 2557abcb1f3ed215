// Builds the supplied Tolka.db: the schema of version 1 with its installation rows and the
// category picture catalogue, brought to the current version by the program's own upgrade
// steps. With --demo it instead adds the demo shop's rows (a waiter with a known password, a
// card-reader template, the demo service's account codes) to an existing store: for trying the
// program against the reference service, never for a shop.
#include "common/Cipher.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SchemaUpgrade.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

int Build(const QString& schema, const QString& out, QTextStream& err) {
    if (QFileInfo::exists(out)) {
        err << out << " exists; not overwriting\n";
        return 1;
    }
    try {
        QStringList scripts{schema};
        const QString catalogue = QFileInfo(schema).absolutePath() + QStringLiteral("/category_catalogue.sql");
        if (QFileInfo::exists(catalogue)) scripts << catalogue;
        tolka::CreateDatabaseFromScripts(out, scripts);
        tolka::SetStoreSchemaVersion(out, 1);
        const tolka::UpgradeOutcome up = tolka::UpgradeStore(out);
        QFile::remove(up.backupPath);
        if (!up.ok) throw tolka::DbError(up.detail);
    } catch (const tolka::DbError& e) {
        err << "tolka-mkdb: " << e.text() << "\n";
        QFile::remove(out);
        return 1;
    }
    return 0;
}

int AddDemo(const QString& store, QTextStream& err) {
    if (!QFileInfo(store).isFile()) {
        err << store << " does not exist\n";
        return 1;
    }
    try {
        tolka::SetDatabasePath(store);
        const QString un = QStringLiteral("garson");
        const QString pw = QStringLiteral("1234");
        tolka::WriteTransaction tx;
        // Orders are booked to the demo service's walk-in customer account.
        tolka::Exec(tx.db(),
                    QStringLiteral("insert or ignore into Garsons(un, pw, dispName, unactive, editFactor, posId, custLDR, "
                                   "custDPT, custDTD, custAccName, custAccGrp) values(:un, :pw, :dispName, 0, 1, 0, '103', "
                                   "'01', '0001', 'مشتری نقدی', 1)"),
                    {{"un", un},
                     {"pw", tolka::EncipherText(un + pw, tolka::WaiterCipherKey())},
                     {"dispName", QStringLiteral("گارسون نمونه")}});
        // The demo readers of bank 1: amount in the query and in a JSON body, posted.
        tolka::Exec(tx.db(), QStringLiteral("insert into posbank_params (bankId, pParams, pBody, pMethod, resJsonVal) "
                                            "select 1, 'amount=%price%&type=sale', '{\"amount\":\"%price%\",\"type\":\"sale\"}', "
                                            "1, 'result' where not exists (select 1 from posbank_params where bankId=1)"));
        tx.commit();
        tolka::CloseThreadConnection();
    } catch (const tolka::DbError& e) {
        err << "tolka-mkdb: " << e.text() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--demo")) return AddDemo(args.at(2), err);
    if (args.size() == 3 && !args.at(1).startsWith(QLatin1String("--"))) return Build(args.at(1), args.at(2), err);
    err << "usage: tolka-mkdb schema.sql out.db     (the supplied store)\n"
           "       tolka-mkdb --demo store.db       (adds the demo waiter garson/1234 and card-reader template)\n";
    return 2;
}
