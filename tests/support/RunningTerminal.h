#pragma once
// The real program as a restaurant runs it: a copy of the built executable with its store and
// templates in a folder of its own, started as a process (offscreen) with its waiter server on a
// free port, receipts printed to PDF files, and phones that log in, read the menu and order over
// HTTP. What the process holds (threads, open files, resident memory) is read from /proc.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

namespace tolka::test {

// Copies every file under `from` to the same place under `to`; false when one could not be copied.
bool CopyTree(const QString& from, const QString& to);

struct ProcessResources {
    int threads = 0;
    int openFiles = 0;
    qint64 residentKb = 0;
};

class RunningTerminal {
public:
    struct Options {
        int waiters = 6;
        int goods = 40;             // in 4 groups
        QString serviceBaseUrl;     // the online service (loopback); empty: none answers
    };
    // Prepares the installation and points this process's store at its Tolka.db, so the caller
    // can add rows (an account, a session) before start().
    explicit RunningTerminal(Options options);
    ~RunningTerminal();
    RunningTerminal(const RunningTerminal&) = delete;
    RunningTerminal& operator=(const RunningTerminal&) = delete;

    // The online service the program is pointed at (before start()).
    void setServiceBaseUrl(const QString& url) { o_.serviceBaseUrl = url; }
    // Starts the program and waits until its waiter server answers. False with the reason in
    // error().
    bool start();
    // Ends the program (closes its windows as a quit would, then kills it if it hangs).
    void stop();
    qint64 pid() const;
    int port() const { return port_; }
    QString error() const { return error_; }
    QString storePath() const { return db_; }
    QString pdfDir() const { return pdfDir_; }
    QString standardError();

    ProcessResources resources() const;
    // Thread names of the process and how many carry each (for the failure message).
    QString threadNames() const;
    // Printed files, all or those of one printer.
    int pdfCount(const QString& printer = QString()) const;
    // Factors in the store.
    qint64 factors() const;
    // Goods in the store.
    qint64 goods() const;

    // A phone on the shop's network: one waiter's session over one keep-alive connection.
    class Phone {
    public:
        Phone(int port, int waiter);
        ~Phone();
        bool login();
        // Reads the shop and one of its groups' menu; false when an answer is not a success.
        bool readMenu(int round);
        // Orders two dishes of the menu read last, priced as the menu shows them; true when the
        // server answered that it was saved.
        bool order(int round);
        QString lastAnswer() const { return last_; }

    private:
        struct Client;
        std::unique_ptr<Client> c_;
        struct Dish {
            qint64 id = 0;
            qint64 pprice = 0, price = 0;
            std::string dis, tax;
        };
        int waiter_;
        qint64 gId_ = 0;
        std::vector<qint64> groups_;
        std::vector<Dish> menu_;
        QString token_;
        QString last_;
    };

private:
    Options o_;
    QTemporaryDir dir_;
    QString exe_, db_, pdfDir_;
    int port_ = 0;
    QProcess process_;
    QString error_;
};

}  // namespace tolka::test
