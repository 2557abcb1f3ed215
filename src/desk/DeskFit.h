#pragma once
// How the desk shares a small screen: the goods pages beside the lines grid, and goods buttons
// that fit their page whole.
#include "desk/Goods.h"

namespace tolka::desk {

// The goods pages' width in a row of `rowWidth` pixels beside a lines grid whose columns want
// `gridWants`: what the grid leaves, at most half the row (the pages' half on a large screen).
int GoodsPagesWidth(int rowWidth, int gridWants);

// The smallest caption on a goods button a cashier reads at arm's length.
constexpr int kSmallestCaptionPoints = 9;

// The goods buttons of a page `clientWidth` wide whose list keeps `scrollBar` pixels for its
// scroll bar: the page's layout (GoodsButtonLayout) with no more buttons to a row than fit whole,
// and captions of at least kSmallestCaptionPoints.
GoodsButtonGrid FitGoodsButtons(int clientWidth, int scrollBar);

}  // namespace tolka::desk
