#pragma once
// Connects the desk's entry points to the work built around it: settlement and saving, recent
// factors, the receipt-number box, working hours and the downloads.
#include <QtGlobal>

namespace tolka {
class TMainFrm;
void InstallDeskHooks();
// Reopens a saved factor on the desk for editing; false when the cashier declined.
bool OpenFactorOnDesk(TMainFrm& f, qint64 factorId);
}  // namespace tolka
