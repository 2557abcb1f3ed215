#pragma once
// An amount box: whole numbers only, shown with thousands separators as they are typed.
#include <QLineEdit>

namespace tolka {

class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget* parent = nullptr);
    qint64 value() const;
    void setValue(qint64 v);
    // An amount that is never negative: a typed minus is refused where it is typed, with this
    // toast, and a pasted one is not taken.
    void refuseNegative(const QString& toast, quint8 seconds);

signals:
    void valueChanged(qint64 value);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void reformat();
    bool formatting_ = false;
    QString negativeToast_;
    quint8 negativeSeconds_ = 0;
};

}  // namespace tolka
