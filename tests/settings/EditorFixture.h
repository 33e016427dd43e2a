/*
 * Gives tests the editor window on its real widgets, linked to a board only when open is given a
 * link. SetUp scales the platform's delays by 0.01 and sets a command line before any window is
 * built; open builds and shows the window, and TearDown hides and destroys it before clearing that
 * line. field and box look controls up by object name, and typeAndLeave acts as a user entering a
 * value.
 */
#pragma once

// The editor window on its real widgets, offscreen.
#include "SettingsFixture.h"

#include "settings/windows/USV_Config.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "settings/windows/ValueUpDown.h"
#include "platform/widgets/SetFromCode.h"

namespace settingstest {

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetDelayScale(0.01);
        TFSV_Config::CommandLine = QStringList{"program"};
    }
    void TearDown() override
    {
        if (w)
            w->hide();
        w.reset();
        TFSV_Config::CommandLine.clear();
    }
    // Creates the window and shows it once, so its first showing builds the lists.
    void open(boardlink::FrameLink *link = nullptr)
    {
        w = std::make_unique<TFSV_Config>(nullptr, link);
        w->show();
    }

    QComboBox *field(const QString &name) const
    {
        QComboBox *c = w->Field(name);
        // EXPECT rather than ASSERT, so a missing name is recorded as a failure but null is still
        // returned to the caller.
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    QAbstractButton *box(const QString &name) const
    {
        QAbstractButton *b = w->Box(name);
        EXPECT_NE(b, nullptr) << name.toStdString();
        return b;
    }
    QString label(const char *name) const
    {
        auto *l = w->findChild<QLabel *>(QLatin1String(name));
        EXPECT_NE(l, nullptr) << name;
        return l ? l->text() : QString();
    }
    // What a user does: types into a field and leaves it.
    void typeAndLeave(const QString &name, const QString &text)
    {
        QComboBox *c = field(name);
        // Index -1 first, so no list item stays selected under the typed text before the leave
        // handler is called directly.
        c->setCurrentIndex(-1);
        c->setEditText(text);
        w->CBStick_PExit(c);
    }
    void click(const QString &name) { box(name)->click(); }
    int refresh() const { return w->Field("CBServoNickRefresh")->currentText().toInt(); }

    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<TFSV_Config> w;
};

} // namespace settingstest
