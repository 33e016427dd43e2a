#pragma once

// The user's answers scripted: records every message the program shows and
// answers from queues (IDOK, or an empty file name: cancelled, when a queue
// is empty).
#include "platform/Dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <utility>
#include <vector>

namespace platform {

class ScriptedDialogs : public DialogProvider {
public:
    std::vector<ShownMessage> messages;
    std::deque<int> answers;
    std::deque<QString> openNames;
    std::deque<QString> saveNames;
    QStringList openedUrls;

    int MessageBox(QWidget *, const ShownMessage &msg) override
    {
        messages.push_back(msg);
        if (answers.empty())
            return IDOK;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    QString OpenFileName(QWidget *, const QString &, const QString &, const QString &) override { return take(openNames); }
    // As the dialog answers: a name without an extension gets the default one.
    QString SaveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &suffix) override
    {
        return WithDefaultSuffix(take(saveNames), suffix);
    }
    bool OpenUrl(const QString &url) override
    {
        openedUrls << url;
        return true;
    }

    const ShownMessage *last() const { return messages.empty() ? nullptr : &messages.back(); }

private:
    static QString take(std::deque<QString> &names)
    {
        if (names.empty())
            return {};
        QString n = std::move(names.front());
        names.pop_front();
        return n;
    }
};

// Installs a ScriptedDialogs for the lifetime of the object.
class ScopedScriptedDialogs : public ScriptedDialogs {
public:
    ScopedScriptedDialogs() { SetDialogProvider(this); }
    ~ScopedScriptedDialogs() override { SetDialogProvider(nullptr); }
};

} // namespace platform
