// tolka-refservice: the reference online service with the demo café, on loopback.
#include "RefService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <csignal>
#include <atomic>
#include <thread>

namespace {
// Written by the signal handler and polled by the wait loop in main; being atomic, the handler's
// write is seen by the loop.
std::atomic<bool> g_quit{false};
// Only raises the flag: stopping the service is left to main once the loop notices it.
void onSignal(int) { g_quit = true; }

#ifndef TOLKA_NEXT_UPD_NO
// Update number announced by --offer-update when --latest-upd-no is not given; a build may define
// it, otherwise it is 2.
#define TOLKA_NEXT_UPD_NO 2
#endif

// The signed archive the build packs: build/share/update beside build/bin.
QString BuiltUpdateArchive() {
    // Resolved from the program's own folder rather than the working directory, so
    // build/bin/tolka-refservice finds build/share/update/TolkaVesk.zip.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/update/TolkaVesk.zip"));
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tolka-refservice"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Reference online service for the Tolka terminal: accounting service, update information,\n"
        "download server and picture host, with a demo café. Listens on 127.0.0.1 only."));
    cli.addHelpOption();
    // The default of 8090 is used when --port is absent; 0 passes the range check below and is
    // handed to the service as is.
    QCommandLineOption port(QStringList{QStringLiteral("p"), QStringLiteral("port")},
                            QStringLiteral("Port to listen on (0 picks a free one)."), QStringLiteral("port"), QStringLiteral("8090"));
    QCommandLineOption db(QStringLiteral("db"),
                          QStringLiteral("SQLite file of the service (created when missing; default refservice.db beside this "
                                         "program; \"\" keeps the data in memory)."),
                          QStringLiteral("file"));
    QCommandLineOption goods(QStringLiteral("goods"), QStringLiteral("Number of goods in the demo menu."), QStringLiteral("n"), QStringLiteral("36"));
    QCommandLineOption customers(QStringLiteral("customers"), QStringLiteral("Number of demo customers."), QStringLiteral("n"), QStringLiteral("24"));
    QCommandLineOption reset(QStringLiteral("reset"), QStringLiteral("Rebuild the demo catalogue even when the file already holds one."));
    QCommandLineOption latest(QStringLiteral("latest-upd-no"), QStringLiteral("Update number of the newest terminal build."),
                              QStringLiteral("n"), QStringLiteral("1"));
    QCommandLineOption archive(QStringLiteral("update-zip"), QStringLiteral("Zip file served as the update archive."), QStringLiteral("file"));
    QCommandLineOption offer(QStringLiteral("offer-update"),
                             QStringLiteral("Offer the build's own signed update archive (the terminal with the next update "
                                            "number) to every older terminal: the start-up window shows the download button."));
    QCommandLineOption mandatory(QStringLiteral("mandatory-update"),
                                 QStringLiteral("The offered update is mandatory: a terminal that can update itself opens "
                                                "none of its modes until it has installed it."));
    QCommandLineOption single(QStringLiteral("single"), QStringLiteral("A shop with one card reader and one goods group."));
    QCommandLineOption period(QStringLiteral("period"), QStringLiteral("Current financial period of the demo account."),
                              QStringLiteral("n"), QStringLiteral("2"));
    QCommandLineOption captcha(QStringLiteral("fixed-captcha"),
                               QStringLiteral("Digits every captcha shows (for a terminal driven by a test)."), QStringLiteral("digits"));
    cli.addOptions({port, db, goods, customers, reset, latest, archive, offer, mandatory, single, period, captcha});
    cli.process(app);

    tolka::refservice::RefService::Options o;
    bool ok = true;
    // toInt clears ok on text such as "80a"; exit code 2 marks a bad argument, apart from 1 for a
    // service that fails to start.
    o.port = cli.value(port).toInt(&ok);
    if (!ok || o.port < 0 || o.port > 65535) {
        err << "tolka-refservice: bad port " << cli.value(port) << Qt::endl;
        return 2;
    }
    // Beside the program rather than in whatever folder it was started from.
    o.dbPath = cli.isSet(db) ? cli.value(db) : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("refservice.db"));
    o.goods = cli.value(goods).toInt(&ok);
    if (!ok || o.goods < 1) {
        err << "tolka-refservice: --goods needs a positive number" << Qt::endl;
        return 2;
    }
    // The default "24" passes; "1", "0" or a non-number is rejected before the service is built.
    o.customers = cli.value(customers).toInt(&ok);
    if (!ok || o.customers < 2) {
        err << "tolka-refservice: --customers needs a number of at least 2" << Qt::endl;
        return 2;
    }
    o.resetData = cli.isSet(reset);
    o.updateArchivePath = cli.value(archive);
    // An explicit --update-zip always wins; --offer-update alone falls back to the archive packed
    // by the build.
    if (cli.isSet(offer) && o.updateArchivePath.isEmpty()) o.updateArchivePath = BuiltUpdateArchive();
    o.oneReaderOneGroup = cli.isSet(single);
    o.fixedCaptcha = cli.value(captcha);

    tolka::refservice::RefService service(o);
    tolka::refservice::AppSettings settings;
    // ok is not checked here, so a value that does not parse becomes 0.
    settings.latestUpdNo = cli.value(latest).toInt();
    // With --offer-update and no --latest-upd-no, the newest number becomes TOLKA_NEXT_UPD_NO and
    // two release notes are attached, the first naming that number.
    if (cli.isSet(offer) && !cli.isSet(latest)) {
        settings.latestUpdNo = TOLKA_NEXT_UPD_NO;
        settings.notes = {QStringLiteral("نسخه %1 برنامه پایانه فروش").arg(TOLKA_NEXT_UPD_NO),
                          QStringLiteral("بسته بروزرسانی با امضای ناشر")};
    }
    // Set on its own, so --mandatory-update also applies to a number given by --latest-upd-no.
    settings.force = cli.isSet(mandatory);
    service.setAppSettings(settings);
    // A terminal must work with any period, not only the first.
    tolka::refservice::AccountInfo periodAccount = service.account();
    periodAccount.finId = QString::number(std::max(1, cli.value(period).toInt()));
    service.setAccount(periodAccount);
    QString why;
    // The reason text is filled by start and printed as is.
    if (!service.start(&why)) {
        err << "tolka-refservice: " << why << Qt::endl;
        return 1;
    }
    // Printed only after a successful start, with the account as it stands after the period
    // change.
    const auto account = service.account();
    out << "tolka-refservice listening on " << service.baseUrl() << Qt::endl
        << "  demo account: id " << account.tolkaId << ", user " << account.user << ", password "
        << account.password << Qt::endl
        << "  goods " << service.goodsCount() << ", customers " << service.customersCount() << ", data "
        << (o.dbPath.isEmpty() ? QStringLiteral("in memory") : QFileInfo(o.dbPath).absoluteFilePath()) << Qt::endl;

    // The handlers are installed only after start, so an interrupt before this point ends the
    // process by the default action, without the message below.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_quit) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Reached once SIGINT or SIGTERM has set the flag; the loop checks it every 100 ms.
    service.stop();
    out << "tolka-refservice stopped" << Qt::endl;
    return 0;
}
