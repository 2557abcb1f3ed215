#pragma once
// WaiterServerHost: owner of the waiter web server. At start it brings the stored update number up
// to this build's, unpacks the packaged waiter app after an update, starts the server on
// WebServerPort (0: no server) and then, once, the copying of the shop's pictures.
#include "waiter/WaiterApi.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace tolka::waiter {
class WaiterServer;
}

namespace tolka {

class WaiterServerHost : public QObject {
    Q_OBJECT
public:
    // `pictureHost`: where the goods pictures for the phones are fetched from.
    explicit WaiterServerHost(QString pictureHost, QObject* parent = nullptr);
    ~WaiterServerHost() override;

    // The creation steps against the loaded settings. False when the store refused the update
    // number or the server could not start (the error dialog was shown then).
    bool FormCreate();
    // Prepares the web root (unpacking the app when the folder is missing) and listens on
    // `port`. On failure shows "خطا در شروع کردن وب سرور" with the reason; the program goes on.
    bool StartWebServer(int port);
    // Unpacks the packaged app into the web root over the files there.
    bool ExtractWebResources();
    // Stops the picture copying and the server; also run when the application quits.
    void Stop();

    // The folder the files are served from: DataDir()/Web.
    QString webRoot_;

    // For tests and tools, before FormCreate: the address to listen on (all addresses by
    // default), the archive to unpack instead of the embedded one, the commands' context.
    void SetListenHost(const QString& host) { listenHost_ = host; }
    void SetWebZip(const QByteArray& zip) { webZip_ = zip; }
    void SetContext(waiter::WaiterContext context) { context_ = std::move(context); }
    // The port listened on (0 when no server runs); whether the picture copying has finished.
    int ListeningPort() const;
    bool PicturesDone() const { return picturesDone_.load(); }
    void WaitForPictures();

public slots:
    // Waiters' prices follow the desk's tax switch: the program connects the desk's signal here.
    void setTaxSwitch(bool on);

private:
    void DownloadStuffImages();

    const QString pictureHost_;
    QString listenHost_ = QStringLiteral("0.0.0.0");
    QByteArray webZip_;
    waiter::WaiterContext context_;
    std::unique_ptr<waiter::WaiterServer> server_;
    std::thread pictures_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> picturesDone_{false};
};

WaiterServerHost* WaiterServerHostInstance();
void SetFormServer(WaiterServerHost* fs);

}  // namespace tolka
