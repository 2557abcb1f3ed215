/*
 * Names or clears the quick text of one button. The text is saved in the store under the button's
 * objectName, and the button is updated only after the store step succeeds. QuickButtonTag and
 * SetQuickButton hold the tag rule both dialogs use: 1 when the button holds text, 0 when it is
 * empty or missing.
 */
#include "desk/ui/TempNameFrm.h"

#include "desk/LineEdit.h"
#include "desk/StoreFailure.h"
#include "common/ui/EnterAsTab.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolka {

// A null button counts as empty, with tag 0.
int QuickButtonTag(const QPushButton* b) { return b ? b->property("tag").toInt() : 0; }

void SetQuickButton(QPushButton* b, const QString& text) {
    if (!b) return;
    b->setText(text);
    // The tag always follows the text, so text and tag never disagree after this call.
    b->setProperty("tag", text.isEmpty() ? 0 : 1);
}

TTempNameFrm::TTempNameFrm(QSqlDatabase db, QPushButton* button, QWidget* parent)
    : QDialog(parent), db_(std::move(db)), button_(button) {
    setObjectName(QStringLiteral("TempNameFrm"));
    setWindowTitle(QStringLiteral("متن آماده"));
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(562, 116);
    // The store key is the button's objectName, read once here.
    if (button_) btnSelName = button_->objectName();

    TempNameEdt = new QLineEdit(this);
    TempNameEdt->setObjectName(QStringLiteral("TempNameEdt"));
    TempNameEdt->installEventFilter(this);  // the box would take Ctrl+Del for itself
    KeepEnterMeaning(TempNameEdt);          // the one box: Enter presses "(Enter) ذخیره"
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("نام متن:"), this));
    row->addWidget(TempNameEdt, 1);

    SaveBtn = new QPushButton(QStringLiteral("(Enter) ذخیره"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    SaveBtn->setDefault(true);
    DeleteBtn = new QPushButton(QStringLiteral("(Ctrl+Del) حذف"), this);
    DeleteBtn->setObjectName(QStringLiteral("DeleteBtn"));
    DeleteBtn->setAutoDefault(false);
    CloseBtn = new QPushButton(QStringLiteral("(Esc) بستن"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setAutoDefault(false);
    connect(SaveBtn, &QPushButton::clicked, this, &TTempNameFrm::Save);
    connect(DeleteBtn, &QPushButton::clicked, this, &TTempNameFrm::Delete);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SaveBtn);
    buttons->addWidget(DeleteBtn);
    buttons->addWidget(CloseBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

void TTempNameFrm::Save() {
    // Text that is only spaces trims to nothing, so saving "  " deletes the quick text instead.
    const QString text = TempNameEdt->text().trimmed();
    if (text.isEmpty()) {
        Delete();
        return;
    }
    // The button follows the store: a failed save leaves it and the dialog as they were.
    if (!GuardStoreStep(this, "Save", [&] { desk::SaveQuickText(db_, btnSelName, text); })) return;
    SetQuickButton(button_, text);
    accept();
}

void TTempNameFrm::Delete() {
    // The box and the button are cleared only after the store delete succeeds. The dialog closes
    // as accepted in this case as well.
    if (!GuardStoreStep(this, "Delete", [&] { desk::DeleteQuickText(db_, btnSelName); })) return;
    TempNameEdt->clear();
    SetQuickButton(button_, QString());
    accept();
}

void TTempNameFrm::keyPressEvent(QKeyEvent* e) {
    // Handles Ctrl+Del pressed anywhere in the dialog, as long as the name box has not consumed
    // it.
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
        Delete();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TTempNameFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TempNameEdt && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            // Accepting ShortcutOverride asks Qt to deliver Ctrl+Del as a key press rather than a
            // shortcut. The KeyPress that follows then runs Delete here, and the box never sees
            // either event.
            if (event->type() == QEvent::KeyPress) Delete();
            else event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolka
