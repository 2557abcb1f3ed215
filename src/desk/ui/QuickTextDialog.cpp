/*
 * Lets the user set or clear the text of one quick-text button, keyed by that button's stored
 * name. The button's caption and "tag" property change only after the store step succeeds. Save
 * trims the box and sends a blank text through Delete instead. Delete can be reached by its
 * button, by Ctrl+Del in the dialog, or by Ctrl+Del inside the text box. Both Save and Delete
 * close the dialog with accept, while Esc or the close button rejects without touching the store.
 */
#include "desk/ui/QuickTextDialog.h"
#include "common/StoredName.h"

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

// A null button, or one without a "tag" property, gives 0, because an invalid QVariant converts to
// 0.
int QuickButtonTag(const QPushButton* b) { return b ? b->property("tag").toInt() : 0; }

void SetQuickButton(QPushButton* b, const QString& text) {
    if (!b) return;
    b->setText(text);
    // An empty caption marks the button free (0), and any other text marks it stored (1).
    b->setProperty("tag", text.isEmpty() ? 0 : 1);
}

QuickTextDialog::QuickTextDialog(QSqlDatabase db, QPushButton* button, QWidget* parent)
    : QDialog(parent), db_(std::move(db)), button_(button) {
    setObjectName(QStringLiteral("QuickTextDialog"));
    SetStoredName(this, QStringLiteral("TempNameFrm"));
    setWindowTitle(QStringLiteral("متن آماده"));
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(562, 116);
    // The key is read once here, so Save and Delete use the button's name as it was when the
    // dialog opened.
    if (button_) btnSelName = StoredName(button_);

    textEdit = new QLineEdit(this);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textEdit->installEventFilter(this);  // the box would take Ctrl+Del for itself
    KeepEnterMeaning(textEdit);          // the one box: Enter presses "(Enter) ذخیره"
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("نام متن:"), this));
    row->addWidget(textEdit, 1);

    saveButton = new QPushButton(QStringLiteral("(Enter) ذخیره"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setDefault(true);
    deleteButton = new QPushButton(QStringLiteral("(Ctrl+Del) حذف"), this);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    // Not auto-default, so Enter keeps pressing save even while focus sits on this button.
    deleteButton->setAutoDefault(false);
    closeButton = new QPushButton(QStringLiteral("(Esc) بستن"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAutoDefault(false);
    connect(saveButton, &QPushButton::clicked, this, &QuickTextDialog::Save);
    connect(deleteButton, &QPushButton::clicked, this, &QuickTextDialog::Delete);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addWidget(deleteButton);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

void QuickTextDialog::Save() {
    const QString text = textEdit->text().trimmed();
    // A blank or whitespace-only text frees the button rather than giving it an empty caption.
    if (text.isEmpty()) {
        Delete();
        return;
    }
    // The button follows the store: a failed save leaves it and the dialog as they were.
    if (!GuardStoreStep(this, "Save", [&] { desk::SaveQuickText(db_, btnSelName, text); })) return;
    SetQuickButton(button_, text);
    accept();
}

void QuickTextDialog::Delete() {
    // As in Save, a failed store step returns before the box and button change, and the dialog
    // stays open.
    if (!GuardStoreStep(this, "Delete", [&] { desk::DeleteQuickText(db_, btnSelName); })) return;
    textEdit->clear();
    SetQuickButton(button_, QString());
    accept();
}

void QuickTextDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
        Delete();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool QuickTextDialog::eventFilter(QObject* watched, QEvent* event) {
    // Accepting ShortcutOverride makes Ctrl+Del arrive as a key press, which is taken here before
    // the box can handle it. Only the KeyPress runs Delete, so one keystroke deletes once.
    if (watched == textEdit && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            if (event->type() == QEvent::KeyPress) Delete();
            else event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolka
