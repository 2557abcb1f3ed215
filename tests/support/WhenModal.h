#pragma once
// For window tests: runs `act` on the next modal window once it is up (the call that opens it
// does not return before it closes). Header-only: only window tests include it.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace tolka::test {

inline void whenModal(std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

}  // namespace tolka::test
