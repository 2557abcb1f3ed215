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

signals:
    void valueChanged(qint64 value);

private:
    void reformat();
    bool formatting_ = false;
};

}  // namespace tolka
