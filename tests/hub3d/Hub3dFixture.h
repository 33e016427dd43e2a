#pragma once

// A hub window that binds the 3D library from a program folder of the test's
// own, on a link without a port; settings and dialogs are the test's too.
#include "Hub3dSupport.h"

#include "hub/UDebug.h"
#include "hub/View3DBinding.h"
#include "link/FrameLink.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/FormStorage.h"

#include <QByteArray>

namespace hub3d {

struct NoPortEnv : boardlink::LinkEnvironment {
    QString port;
    QString PortChoice() const override { return port; }
};

class HubWith3D : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        platform::SetSettingsFileForTests(settings.filePath("settings.ini"));
        platform::SetDelayScale(0.02);
        hub::Seams() = hub::HubSeams{};
        hub::SetBindView3DAtCreation(true);
        link = std::make_unique<boardlink::FrameLink>(&env);
    }
    void TearDown() override
    {
        hubWindow.reset();
        link.reset();
        hub::SetBindView3DAtCreation(false);
        platform::SetDelayScale(1.0);
        platform::SetProgramFolderForTests(QString());
        platform::SetSettingsFileForTests(QString());
        hub::Seams() = hub::HubSeams{};
    }
    // The hub as the program makes it, up to its first paint.
    TFDebug &makeHub()
    {
        hubWindow = std::make_unique<TFDebug>();
        hubWindow->AttachLink(link.get());
        hubWindow->FormPaint();
        return *hubWindow;
    }
    // Warnings of the first paint that are about the 3D view.
    int view3DWarnings() const
    {
        int n = 0;
        for (const auto &m : dialogs.messages)
            n += m.text == hub::View3DWarningText();
        return n;
    }

    QTemporaryDir settings;
    platform::ScopedScriptedDialogs dialogs;
    NoPortEnv env;
    std::unique_ptr<boardlink::FrameLink> link;
    std::unique_ptr<TFDebug> hubWindow;
};

// An attitude record: nick, roll, yaw in tenths of a degree, sticks, and the
// twelve values for the debugging variant.
inline QByteArray AttitudePayload(std::int16_t nick, std::int16_t roll, std::int16_t yaw,
                                  const std::array<std::int16_t, 12> &debug = {})
{
    QByteArray p(38, '\0');
    auto put = [&p](int at, std::int16_t v) {
        p[at] = char(v & 0xFF);
        p[at + 1] = char((v >> 8) & 0xFF);
    };
    put(0, nick);
    put(2, roll);
    put(4, yaw);
    for (int k = 0; k < 12; ++k)
        put(14 + 2 * k, debug[std::size_t(k)]);
    return p;
}

inline boardlink::FramePayload Payload(const QByteArray &b)
{
    return {reinterpret_cast<const std::uint8_t *>(b.constData()), int(b.size())};
}

} // namespace hub3d
