#include "desk/ui/CustomerBoxView.h"

#include <QComboBox>
#include <QListView>
#include <QProxyStyle>

namespace tolka {
namespace {

// The list drops down under the box instead of opening over it: the style's popup form
// measures every row's text first (half a second for 50,000 customers).
class DropDownList : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == QStyle::SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

}  // namespace

void TuneCustomerBox(QComboBox* box) {
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* style = new DropDownList;
    style->setParent(box);
    box->setStyle(style);
    // The box's own list view (its look kept): it then asks only for the rows it shows.
    if (auto* list = qobject_cast<QListView*>(box->view())) list->setUniformItemSizes(true);
}

}  // namespace tolka
