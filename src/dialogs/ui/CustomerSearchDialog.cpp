/*
 * Lets the user find a customer by typing a name or mobile number into one box and pick a result,
 * which records that customer's ID. The constructor hands the box and the model to the base
 * class's grid builder. Every text change runs search, which filters the model and then reports
 * its row and match counts. startOver empties the box and searches once with empty text, and a
 * pick reads the ID of the current row and accepts.
 */
#include "dialogs/ui/CustomerSearchDialog.h"

#include "desk/StoreFailure.h"
#include "dialogs/CustomerSearch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace tolka {

CustomerSearchDialog::CustomerSearchDialog(QSqlDatabase db, QWidget* parent)
    : SearchDialog(QStringLiteral("CustomerSearchDialog"), QStringLiteral("SearchCusFrm"), QStringLiteral("جستجوی مشتری"), parent),
      db_(std::move(db)) {
    searchEdit = new QLineEdit(this);
    searchEdit->setObjectName(QStringLiteral("searchEdit"));
    searchEdit->setPlaceholderText(QStringLiteral("نام مشتری / تلفن همراه"));
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(new QLabel(QStringLiteral("نام مشتری / تلفن همراه:"), this));
    boxes->addWidget(searchEdit, 1);

    model_ = new dialogs::CustomerSearchModel(db_, this);
    customersGrid = buildGrid(QStringLiteral("customersGrid"), model_, boxes, {searchEdit}, {searchEdit});
    connect(searchEdit, &QLineEdit::textChanged, this, &CustomerSearchDialog::search);
}

CustomerSearchDialog::~CustomerSearchDialog() = default;

void CustomerSearchDialog::startOver() {
    // Blocking the box's signals stops clear() from firing textChanged, so the search below runs
    // once rather than twice.
    const QSignalBlocker block(searchEdit);
    searchEdit->clear();
    search(QString());
}

void CustomerSearchDialog::search(const QString& text) {
    // A store that cannot be read leaves the list as it was; the next keystroke tries again.
    if (!GuardStoreStep(this, "search", [&] { model_->search(text); })) return;
    showResults(model_->rowCount(), model_->matchCount());
}

void CustomerSearchDialog::BitBtn1Click() {
    // With no rows there is nothing to pick, so the dialog stays open and pickedId keeps its
    // earlier value.
    if (model_->rowCount() == 0) return;
    const int row = currentRow();
    pickedId = model_->idAt(row);
    picked = true;
    accept();
}

}  // namespace tolka
