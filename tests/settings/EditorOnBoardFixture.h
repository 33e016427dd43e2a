#pragma once

// The editor on its real widgets, its sets and mixer coming from the simulated
// HelmBoard on a pseudo-terminal.
#include "EditorFixture.h"
#include "../support/FakeLinkEnvironment.h"
#include "../support/WaitUntil.h"

#include "SimBoards.h"

#include "link/protocol/FrameLink.h"

#include <QMouseEvent>
#include <QTemporaryDir>

#include <functional>

namespace settingstest {

class EditorOnBoard : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        sim = std::make_unique<sim::SimBoards>(dir.filePath("tty"));
        ASSERT_TRUE(sim->Start());
        env.port = sim->DevicePath();
        link = std::make_unique<boardlink::FrameLink>(&env);
        link->ComPort1.SetPort(env.port);
        ASSERT_TRUE(link->ComPort1.Open());
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        link.reset();
        sim.reset();
    }

    static bool waitUntil(const std::function<bool()> &done, int ms = 8000) { return ::waitUntil(done, ms); }

    // A set every control can show, as the board keeps it.
    static settings::ParamSet boardSet(quint32 seed)
    {
        settings::ParamEditorModel lists;
        lists.FillShowLists();
        lists.BuildFirstShowLists();
        settings::ParamSet s = validSet(lists, seed);
        s[0] = 1;
        s[1] = settings::ParamSetRevision;
        return s;
    }
    // A mixer record: name and motor rows {gas, nick, roll, yaw} from motor 1 on.
    static QByteArray mixerRecord(const QByteArray &name, const std::vector<std::array<int, 4>> &motors)
    {
        QByteArray m(settings::MixerTableBytes, '\0');
        m[0] = char(settings::MixerRevision);
        m.replace(settings::mixbyte::Name, name.size(), name);
        for (int r = 0; r < int(motors.size()); ++r)
            for (int c = 0; c < settings::mixbyte::Columns; ++c)
                m[settings::mixbyte::MotorByte(r + 1, c)] = char(motors[std::size_t(r)][std::size_t(c)]);
        return m;
    }

    // Opens the editor on the board's active set 1; true once set and mixer are shown.
    bool openWithBoard(const settings::ParamSet &set, const QByteArray &mixer)
    {
        sim->Helm.paramSets[0] = bytesOf(set);
        sim->HelmParams.ActiveSet = 1;
        sim->Helm.mixer = mixer;
        open(link.get());
        return waitUntil([this] { return w->Model.ParamSetValid && w->Model.SetReceivedFlag; });
    }

    // A click with the left button on a widget that has no click of its own.
    static void mouseClick(QWidget *target)
    {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, at, target->mapToGlobal(at), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &e);
        }
    }
    static void leave(QWidget *field)
    {
        QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(field, &e);
    }

    QTemporaryDir dir;
    FakeLinkEnvironment env;
    std::unique_ptr<sim::SimBoards> sim;
    std::unique_ptr<boardlink::FrameLink> link;
};

} // namespace settingstest
