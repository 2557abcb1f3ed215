#pragma once
// The desk shows amounts and counts in the display formats every grid uses.
#include "common/DisplayFormat.h"

namespace tolka::desk {
using tolka::FormatAmount;
using tolka::FormatCount;
}  // namespace tolka::desk
