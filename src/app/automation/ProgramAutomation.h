#pragma once
// Switches that let a test or a benchmark drive the program unattended. Compiled only into the
// harness build of the program (TolkaVeskAutomated); the program a shop runs has none of them,
// so no setting of its environment can answer a question or install an update in its stead.
namespace tolka {
class StartupWindow;
class UpdatePanel;
}  // namespace tolka

namespace tolka::automation {

// TOLKA_AUTO_ACCEPT_DIALOGS_MS: every modal dialog is answered with its default button after
// that delay, and its texts printed on stderr ("dialog: <title> | <text>").
void ArmDialogAutoAnswer();

// TOLKA_AUTO_UPDATE (words joined by ','): the update panel's steps are printed on stderr
// ("update: <step>"); "download" presses the download button once offered, "stop-at:N" stops
// once at N % and downloads again, "retry" presses the retry button once after a failure.
void ArmUpdateAutomation(StartupWindow* splash, UpdatePanel* panel);

// TOLKA_EXIT_ON_FIRST_PAINT (with TOLKA_BENCH_T0_NS, the launcher's clock): ends the program at
// the start-up window's first paint, printing the time and resident memory;
// TOLKA_BENCH_DESK_RSS_MS: opens the offline desk and prints its resident memory that long after;
// TOLKA_BENCH_WEBSHELL_RSS_MS: the same for the online mode, opened once the version is checked.
void ArmStartupMeasurements(StartupWindow* splash);

}  // namespace tolka::automation
