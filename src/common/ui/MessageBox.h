#pragma once
// The program's own message box and the platform's standard one, both in the system's words.
#include <QString>

class QMessageBox;
class QWidget;

namespace tolka {

// Modal; true only for Yes / confirm. Built anew each call. Main thread only.
bool ShowMessageBoxUi(const QString& text, const QString& caption, bool question, bool defaultNo, int kind);

// Returns a ModalResult (common/Messages.h); kinds outside StandardKind show nothing and give 0.
int ShowStandardMessageUi(int kind, const QString& text);

// The standard box for `kind`, not shown; nullptr for an unknown kind. The caller owns it.
QMessageBox* BuildStandardMessage(int kind, const QString& text, QWidget* parent = nullptr);

}  // namespace tolka
