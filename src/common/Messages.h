#pragma once
// How the logic layer speaks to the cashier without knowing about windows: the window layer
// installs a sink at start; tests install a recording one. Texts are the system's own.
#include <QString>

namespace tolka {

// Band colours of ShowMessageBox.
enum MessageKind : int { MsgPlain = 0, MsgQuestion = 1, MsgWarning = 2, MsgError = 3 };

// Kinds of ShowStandardMessage (the platform's standard dialog).
enum StandardKind : int { StdInformation = 1, StdConfirm = 2, StdConfirmCancel = 3, StdError = 4, StdWarning = 5 };

// Modal results returned by ShowStandardMessage.
enum ModalResult : int { MrNone = 0, MrOk = 1, MrCancel = 2, MrYes = 6, MrNo = 7 };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual bool messageBox(const QString& text, const QString& caption, bool question, bool defaultNo,
                            int kind) = 0;
    virtual int standardMessage(int kind, const QString& text) = 0;
    virtual void toast(quint8 seconds, const QString& text) = 0;
};

// Not owned; pass nullptr to remove. Without a sink, messages go to standard error and every
// question is answered No.
void SetMessageSink(MessageSink* sink);
MessageSink* CurrentMessageSink();

bool ShowMessageBox(const QString& text, const QString& caption, bool question, bool defaultNo, int kind);
int ShowStandardMessage(int kind, const QString& text);
// Returns at once; callable from any thread.
void ShowMyToast(quint8 seconds, const QString& text);

}  // namespace tolka
