/*
 * Edits the stored end-of-working-day mark as a position in the HalfHourMarks list. Each show
 * refills the combo and selects the stored position. Saving writes the current position back and
 * accepts only when that store step succeeded.
 */
#include "dialogs/ui/TimeWorkFrm.h"

#include "common/Messages.h"
#include "common/ui/EnterAsTab.h"
#include "desk/StoreFailure.h"
#include "dialogs/WorkingHours.h"
#include "store/Database.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolka {

TTimeWorkFrm::TTimeWorkFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TimeWorkFrm"));
    setWindowTitle(QStringLiteral("تنظیم پایان ساعت کاری"));
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(553, 120);
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("ساعت پایان کاری"), this));
    MarkCombo = new QComboBox(this);
    MarkCombo->setObjectName(QStringLiteral("MarkCombo"));
    KeepEnterMeaning(MarkCombo);  // the one box: Enter presses "(Enter) ذخیره"
    row->addWidget(MarkCombo, 1);
    root->addLayout(row);
    auto* bar = new QHBoxLayout();
    BitBtn1 = new QPushButton(QStringLiteral("(Enter) ذخیره"), this);
    CloseBtn = new QPushButton(QStringLiteral("(Esc) بستن"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    // With autoDefault off, neither button takes Enter itself, so the key reaches keyPressEvent,
    // which decides what it does.
    for (QPushButton* b : {BitBtn1, CloseBtn}) b->setAutoDefault(false);
    bar->addWidget(BitBtn1);
    bar->addWidget(CloseBtn);
    root->addLayout(bar);
    connect(BitBtn1, &QPushButton::clicked, this, &TTimeWorkFrm::BitBtn1Click);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TTimeWorkFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    MarkCombo->clear();
    MarkCombo->addItems(HalfHourMarks());
    try {
        // The stored value is a combo index, not a time text; when the store cannot be read, the
        // first mark is selected.
        MarkCombo->setCurrentIndex(ReadTimeWork(Db()));
    } catch (const DbError&) {
        MarkCombo->setCurrentIndex(0);
    }
}

void TTimeWorkFrm::BitBtn1Click() {
    // When the save fails, GuardStoreStep returns false and the dialog stays open with the choice
    // still set.
    if (GuardStoreStep(this, "BitBtn1Click", [&] { SaveTimeWork(Db(), MarkCombo->currentIndex()); })) accept();
}

void TTimeWorkFrm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter on a button presses that button: the close button closes, it does not save.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b != BitBtn1) {
            b->click();
            return;
        }
        // Enter anywhere else, the combo included, saves.
        BitBtn1Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace tolka
