/*
 * Searches goods by name words and by code, and turns the current result row into a desk pick.
 * Both boxes lead to refilter, which asks the shared goods index for the IDs matching the stored
 * name text and the code box's live text, then hands those IDs to the model. The name box stores
 * its trimmed text first, while the code box is read each time. A refresh signal from the goods
 * index reruns the same filter, and BitBtn1Click loads the picked goods by ID and accepts only
 * when that worked.
 */
#include "dialogs/ui/GoodsSearchDialog.h"

#include "common/ui/TypingLimit.h"
#include "common/ui/GridLayout.h"
#include "desk/Goods.h"
#include "desk/StoreFailure.h"
#include "dialogs/GoodsSearch.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace tolka {

// Grid layouts are stored by field role, so the model's role and the grid's role must be one
// value; the build stops if they differ.
static_assert(dialogs::kFieldNameRole == FieldNameRole, "grids keep their layouts by one field role");

GoodsSearchDialog::GoodsSearchDialog(QSqlDatabase db, QWidget* parent)
    : SearchDialog(QStringLiteral("GoodsSearchDialog"), QStringLiteral("SearchStuffFrm"), QStringLiteral("جستجوی کالا"), parent),
      db_(std::move(db)) {
    nameSearchEdit = new QLineEdit(this);
    nameSearchEdit->setObjectName(QStringLiteral("nameSearchEdit"));
    nameSearchEdit->setPlaceholderText(QStringLiteral("نام کالا"));
    codeSearchEdit = new QLineEdit(this);
    codeSearchEdit->setObjectName(QStringLiteral("codeSearchEdit"));
    codeSearchEdit->setPlaceholderText(QStringLiteral("کد کالا"));
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(new QLabel(QStringLiteral("نام کالا:"), this));
    boxes->addWidget(nameSearchEdit, 3);
    boxes->addWidget(new QLabel(QStringLiteral("کد کالا:"), this));
    boxes->addWidget(codeSearchEdit, 1);

    model_ = new dialogs::GoodsSearchModel(db_, this);
    goodsGrid = buildGrid(QStringLiteral("goodsGrid"), model_, boxes, {nameSearchEdit, codeSearchEdit}, {nameSearchEdit});

    // Trimming means leading or trailing spaces never change the search; the trimmed text is
    // stored so that a later refilter started from the code box uses it.
    connect(nameSearchEdit, &QLineEdit::textChanged, this, [this](const QString& t) { ApplyStuffFilter(t.trimmed()); });
    connect(codeSearchEdit, &QLineEdit::textChanged, this, [this] { refilter(); });
    // Goods read again after another connection changed them: the same search over them.
    connect(&dialogs::GoodsIndexSignals(), &dialogs::GoodsIndexEvents::refreshed, this, [this] { refilter(); });
    TakeLatinDigits(codeSearchEdit);  // a code typed on a Persian layout
}

GoodsSearchDialog::~GoodsSearchDialog() = default;

void GoodsSearchDialog::startOver() {
    // refilter reads the stored name text, not the box, so that text is cleared here together with
    // the box.
    nameText_.clear();
    // The blockers keep clear() from firing textChanged on either box, so refilter runs once below
    // instead of up to three times.
    const QSignalBlocker b1(nameSearchEdit), b2(codeSearchEdit);
    nameSearchEdit->clear();
    codeSearchEdit->clear();
    refilter();
    resultsGroup->setTitle(QStringLiteral("رکورد: ") + QString::number(model_->rowCount()));
}

void GoodsSearchDialog::ApplyStuffFilter(const QString& text) {
    nameText_ = text;
    refilter();
}

void GoodsSearchDialog::refilter() {
    // A store that cannot be read leaves the list as it was; the next keystroke tries again.
    if (!GuardStoreStep(this, "ApplyStuffFilter", [&] {
            // match takes both filters at once, so a code typed with an empty name still narrows
            // the list, and an empty code keeps only the name filter.
            model_->setIds(dialogs::SharedGoodsIndex(db_).match(nameText_, codeSearchEdit->text()));
        }))
        return;
    showResults(model_->rowCount(), model_->rowCount());
}

void GoodsSearchDialog::BitBtn1Click() {
    if (model_->rowCount() == 0) return;
    const int row = currentRow();
    // found stays empty when the store step fails or when no goods exist for the row's ID; in both
    // cases the dialog stays open and nothing is picked.
    std::optional<desk::SelectedStuff> found;
    GuardStoreStep(this, "BitBtn1Click", [&] {
        if (const auto goods = desk::AnyGoodsById(db_, model_->idAt(row)))
            found = desk::SelectedFromGoods(db_, *goods, desk::PickSource::Search, 0);
    });
    if (!found) return;
    selected = *found;
    picked = true;
    accept();
}

}  // namespace tolka
