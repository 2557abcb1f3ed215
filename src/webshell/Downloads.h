#pragma once
// Files the online service's pages hand the terminal (reports, exports): where they are kept.
#include <QString>

namespace tolka::webshell {

// A name for `suggested` inside `dir` that is a plain file name (no folder part, none of the
// characters Windows refuses, not empty, not a device name) and names no file already there:
// "report.pdf", then "report (2).pdf", ...
QString DownloadFileName(const QString& dir, const QString& suggested);

// The file name for a page printed to a PDF file in `dir` (the machine without printers).
QString PrintedPagePath(const QString& dir);

// The toasts.
QString DownloadSavedText(const QString& fileName);
QString DownloadFailedText(const QString& fileName);
QString PagePrintFailedText();

}  // namespace tolka::webshell
