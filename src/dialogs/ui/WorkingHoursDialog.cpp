/*
 * Lets the user pick where the working day ends from HalfHourMarks, storing the chosen position
 * rather than a time text. showEvent reloads the list and selects the stored position, using the
 * first mark when the store cannot be read. SaveClick writes the position and closes with accept
 * only when that step succeeds.
 */
#include "dialogs/ui/WorkingHoursDialog.h"
#include "common/StoredName.h"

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

WorkingHoursDialog::WorkingHoursDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("WorkingHoursDialog"));
    // It carries TimeWorkFrm as its stored name, while its object name stays WorkingHoursDialog.
    SetStoredName(this, QStringLiteral("TimeWorkFrm"));
    setWindowTitle(QStringLiteral("تنظیم پایان ساعت کاری"));
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(553, 120);
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("ساعت پایان کاری"), this));
    markCombo = new QComboBox(this);
    markCombo->setObjectName(QStringLiteral("markCombo"));
    KeepEnterMeaning(markCombo);  // the one box: Enter presses "(Enter) ذخیره"
    row->addWidget(markCombo, 1);
    root->addLayout(row);
    auto* bar = new QHBoxLayout();
    saveButton = new QPushButton(QStringLiteral("(Enter) ذخیره"), this);
    closeButton = new QPushButton(QStringLiteral("(Esc) بستن"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // No button is auto-default, so a focused button does not take Enter and the key always
    // reaches keyPressEvent.
    for (QPushButton* b : {saveButton, closeButton}) b->setAutoDefault(false);
    bar->addWidget(saveButton);
    bar->addWidget(closeButton);
    root->addLayout(bar);
    connect(saveButton, &QPushButton::clicked, this, &WorkingHoursDialog::SaveClick);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void WorkingHoursDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    markCombo->clear();
    markCombo->addItems(HalfHourMarks());
    try {
        markCombo->setCurrentIndex(ReadTimeWork(Db()));
    } catch (const DbError&) {
        markCombo->setCurrentIndex(0);
    }
}

void WorkingHoursDialog::SaveClick() {
    // A failed write leaves the dialog open so that the choice can be saved again.
    if (GuardStoreStep(this, "BitBtn1Click", [&] { SaveTimeWork(Db(), markCombo->currentIndex()); })) accept();
}

void WorkingHoursDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter on a button presses that button: the close button closes, it does not save.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b != saveButton) {
            b->click();
            return;
        }
        SaveClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace tolka
