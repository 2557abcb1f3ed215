#pragma once
// The customer box over a long list: every row one height, and a width that comes from the
// layout rather than from measuring every customer's name.
class QComboBox;

namespace tolka {

void TuneCustomerBox(QComboBox* box);

}  // namespace tolka
