#pragma once
// What the program's own connections changed in the store, for copies kept in memory that must
// know whether to read again.
#include <QtGlobal>

namespace tolka {

// Committed transactions of this process that changed what copies of the goods keep (the set of
// goods, their names, codes and barcodes), counted from the start. A sale's stock write, an
// order's or a settings write leaves it as it is, so a copy of the goods compares it instead of
// reading 100,000 goods again after every sale.
// Counted when the commit is done: a reader that sees the new count sees the goods it wrote.
quint64 GoodsCommits();

}  // namespace tolka
