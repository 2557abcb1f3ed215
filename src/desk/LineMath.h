#pragma once
// The desk computes its lines with the sales layer's exact arithmetic, so a saved line has the
// amounts the working line showed.
#include "sales/LineMath.h"

namespace tolka::desk {
using sales::CarryDiscount;
using sales::ComputeLine;
using sales::CountMilli;
using sales::FinalCountMilli;
using sales::GrossAmount;
using sales::LineAmounts;
using sales::LineInput;
using sales::PercentDiscount;
using sales::PercentMicro;
using sales::RoundRatio;
using sales::TaxBase;
using sales::TaxOf;
using sales::TruncRatio;
using sales::Wide;
}  // namespace tolka::desk
