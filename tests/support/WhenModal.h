#pragma once

#include "platform/widgets/ModalShow.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `step` from inside the modal loop of `window` once it runs.
inline void WhenModal(std::function<QWidget *()> window, std::function<void()> step)
{
    auto *poll = new QTimer(qApp);
    poll->start(20);
    QObject::connect(poll, &QTimer::timeout, [poll, window, step] {
        if (!window() || platform::ActiveModalWindow() != window())
            return;
        poll->stop();
        poll->deleteLater();
        step();
    });
}
