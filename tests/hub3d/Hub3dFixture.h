#pragma once

// A hub window that binds the 3D library from a program folder of the test's
// own, on a link without a port; settings and dialogs are the test's too.
#include "Hub3dSupport.h"

#include "../hub/HubFixture.h"

#include "hub/view3d/View3DBinding.h"

#include <QByteArray>

namespace hub3d {

// The hub test fixture with the 3D binding switched on and no port chosen;
// each test names its own program folder.
class HubWith3D : public HubFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HubFixture::SetUp());
        env.port.clear();
        hub::SetBindView3DAtCreation(true);
    }
    void TearDown() override
    {
        hubWindow.reset();
        hub::SetBindView3DAtCreation(false);
        HubFixture::TearDown();
    }
    // Warnings of the first paint that are about the 3D view.
    int view3DWarnings() const
    {
        int n = 0;
        for (const auto &m : dialogs.messages)
            n += m.text == hub::View3DWarningText();
        return n;
    }

    QTemporaryDir &settings = dir;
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
