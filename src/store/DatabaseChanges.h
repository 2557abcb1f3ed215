#pragma once
// What the program's own connections changed in the store, for copies kept in memory that must
// know whether to read again.
#include <QtGlobal>

namespace tolka {

// Committed transactions of this process that wrote the goods table (Stuff), counted from the
// start. A sale's, an order's or a settings write leaves it as it is, so a copy of the goods
// compares it instead of reading 100,000 goods again after every write anywhere in the store.
// Counted when the commit is done: a reader that sees the new count sees the goods it wrote.
quint64 GoodsCommits();

}  // namespace tolka
