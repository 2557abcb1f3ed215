#include "desk/ui/CustomerBoxView.h"

#include <QComboBox>
#include <QListView>

namespace tolka {

void TuneCustomerBox(QComboBox* box) {
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* list = new QListView(box);
    list->setUniformItemSizes(true);  // the list asks only for the rows it shows
    box->setView(list);
}

}  // namespace tolka
