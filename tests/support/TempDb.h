#pragma once
// A real, temporary Tolka.db made from the schema, with AppDir pointed at its folder.
#include "common/Messages.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QTemporaryDir>

namespace tolka::test {

class TempDb {
public:
    TempDb();
    ~TempDb();
    QString dir() const { return dir_.path() + QLatin1Char('/'); }
    QString path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
};

struct RecordedMessage {
    QString text;
    QString caption;
    int kind = 0;
    bool toast = false;
};

// Records what the logic layer would have shown; answers questions with `answer`.
class RecordingSink : public MessageSink {
public:
    RecordingSink() { SetMessageSink(this); }
    ~RecordingSink() override { SetMessageSink(nullptr); }
    bool messageBox(const QString& text, const QString& caption, bool, bool, int kind) override;
    int standardMessage(int kind, const QString& text) override;
    void toast(quint8, const QString& text) override;
    QList<RecordedMessage> messages() const;
    bool answer = false;

private:
    mutable QMutex lock_;
    QList<RecordedMessage> messages_;
};

}  // namespace tolka::test
