/*
 * Routes cashier messages to one installed sink held in an atomic pointer, falling back on
 * standard error when none is set. The sink is not owned and must outlive any call that may
 * already have loaded it.
 */
#include "common/Messages.h"

#include <QTextStream>
#include <atomic>

namespace tolka {
namespace {
std::atomic<MessageSink*> g_sink{nullptr};

void toStderr(const QString& what, const QString& text) {
    QTextStream err(stderr);
    err << what << ": " << text << Qt::endl;
}
}  // namespace

void SetMessageSink(MessageSink* sink) { g_sink.store(sink); }
MessageSink* CurrentMessageSink() { return g_sink.load(); }

bool ShowMessageBox(const QString& text, const QString& caption, bool question, bool defaultNo, int kind) {
    if (auto* s = g_sink.load()) return s->messageBox(text, caption, question, defaultNo, kind);
    toStderr(caption, text);
    return false;
}

int ShowStandardMessage(int kind, const QString& text) {
    // Kinds outside StdInformation..StdWarning get MrNone and never reach the sink.
    if (kind < StdInformation || kind > StdWarning) return MrNone;
    if (auto* s = g_sink.load()) return s->standardMessage(kind, text);
    toStderr(QStringLiteral("message"), text);
    return MrNone;
}

void ShowMyToast(quint8 seconds, const QString& text) {
    if (auto* s = g_sink.load()) {
        s->toast(seconds, text);
        return;
    }
    toStderr(QStringLiteral("toast"), text);
}

}  // namespace tolka
