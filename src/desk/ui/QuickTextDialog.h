#pragma once
// QuickTextDialog: the text of one quick-text button of the line dialog.
#include <QDialog>
#include <QSqlDatabase>

class QLineEdit;
class QPushButton;

namespace tolka {

class QuickTextDialog : public QDialog {
    Q_OBJECT
public:
    // `button` is the quick-text button being edited; its caption and "tag" follow the store.
    QuickTextDialog(QSqlDatabase db, QPushButton* button, QWidget* parent = nullptr);

    QString btnSelName;
    QLineEdit* textEdit = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* closeButton = nullptr;

    void Save();
    void Delete();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSqlDatabase db_;
    QPushButton* button_;
};

// A quick-text button's "tag": 1 with a stored text, 0 when free.
int QuickButtonTag(const QPushButton* b);
void SetQuickButton(QPushButton* b, const QString& text);

}  // namespace tolka
