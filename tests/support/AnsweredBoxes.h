#pragma once

// The program's own message boxes, shown modally as the pilot meets them and
// answered by a click on one of their buttons, in the order given; the file
// dialogs answer from ScriptedDialogs' queues. Every box is recorded; only
// the modal window is clicked. What the pilot does while a box is open runs
// inside the box's own loop.
#include "ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <deque>
#include <functional>
#include <utility>

class AnsweredBoxes : public platform::ScriptedDialogs {
public:
    // The buttons clicked, box after box; a box beyond them gets OK (or its escape button).
    std::deque<QMessageBox::StandardButton> clicks;
    int answered = 0;   // boxes clicked while they were the modal window
    // Runs once, inside the next box that shows; a box is clicked only once
    // `clickWhen` holds (none: at once).
    std::function<void()> whileOpen;
    std::function<bool()> clickWhen;

    AnsweredBoxes()
        : m_previous(&platform::Dialogs())
    {
        platform::SetDialogProvider(nullptr);
        m_real = &platform::Dialogs();
        platform::SetDialogProvider(this);
    }
    ~AnsweredBoxes() override { platform::SetDialogProvider(m_previous == m_real ? nullptr : m_previous); }
    AnsweredBoxes(const AnsweredBoxes &) = delete;
    AnsweredBoxes &operator=(const AnsweredBoxes &) = delete;

    int MessageBox(QWidget *owner, const platform::ShownMessage &msg) override
    {
        messages.push_back(msg);
        QMessageBox::StandardButton click = QMessageBox::Ok;
        if (!clicks.empty()) {
            click = clicks.front();
            clicks.pop_front();
        }
        // Clicked from inside the box's own loop once it shows.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->text() != msg.text)
                return;
            if (whileOpen)
                std::exchange(whileOpen, nullptr)();
            if (clickWhen && !clickWhen())
                return;
            poll.stop();
            ++answered;
            QAbstractButton *button = box->button(click);
            if (!button)
                button = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
            button->click();
        });
        poll.start();
        return m_real->MessageBox(owner, msg);
    }

private:
    platform::DialogProvider *m_previous;
    platform::DialogProvider *m_real = nullptr;
};
