#pragma once
// TFormServer: owner of the waiter web server. At start it records which update number the
// waiter files belong to; the server and the picture download start from here too.
#include <QObject>

namespace tolka {

class TFormServer : public QObject {
    Q_OBJECT
public:
    explicit TFormServer(QObject* parent = nullptr);
    // Runs the creation steps against the loaded settings; false when the store refused.
    bool FormCreate();
};

TFormServer* FormServer();
void SetFormServer(TFormServer* fs);

}  // namespace tolka
