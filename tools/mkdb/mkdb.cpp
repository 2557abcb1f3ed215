// Builds the supplied Tolka.db: the schema with its installation rows, the category picture
// catalogue beside it, and one demo waiter whose password is stored enciphered.
#include "common/Cipher.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "usage: tolka-mkdb schema.sql out.db\n";
        return 2;
    }
    const QString schema = args.at(1);
    const QString out = args.at(2);
    if (QFileInfo::exists(out)) {
        err << out << " exists; not overwriting\n";
        return 1;
    }
    try {
        QStringList scripts{schema};
        const QString catalogue = QFileInfo(schema).absolutePath() + QStringLiteral("/category_catalogue.sql");
        if (QFileInfo::exists(catalogue)) scripts << catalogue;
        tolka::CreateDatabaseFromScripts(out, scripts);

        tolka::SetDatabasePath(out);
        const QString un = QStringLiteral("garson");
        const QString pw = QStringLiteral("1234");
        tolka::WriteTransaction tx;
        tolka::Exec(tx.db(),
                    // Orders are booked to the demo shop's walk-in customer account.
                    QStringLiteral("insert into Garsons(un, pw, dispName, unactive, editFactor, posId, custLDR, custDPT, "
                                   "custDTD, custAccName, custAccGrp) values(:un, :pw, :dispName, 0, 1, 0, '103', '01', "
                                   "'0001', 'مشتری نقدی', 1)"),
                    {{"un", un},
                     {"pw", tolka::EncipherText(un + pw, tolka::WaiterCipherKey())},
                     {"dispName", QStringLiteral("گارسون نمونه")}});
        tx.commit();
        tolka::CloseThreadConnection();
    } catch (const tolka::DbError& e) {
        err << "tolka-mkdb: " << e.text() << "\n";
        QFile::remove(out);
        return 1;
    }
    return 0;
}
