#include "desk/ui/CustomerBoxView.h"

#include <QComboBox>
#include <QListView>

namespace tolka {

void TuneCustomerBox(QComboBox* box) {
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The box's own list view (its look kept): it then asks only for the rows it shows.
    if (auto* list = qobject_cast<QListView*>(box->view())) list->setUniformItemSizes(true);
}

}  // namespace tolka
