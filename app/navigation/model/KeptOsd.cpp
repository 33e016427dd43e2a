#include "KeptOsd.h"

namespace nav {

void KeptOsd::Record(const OsdView &v)
{
    view = v;
    satText.reset();
    if (!v.chartRecording)
        return;
    // The chart keeps every point since it started.
    if (v.chartRestart) {
        chartX.clear();
        chartY.clear();
    }
    chartX << v.chartX;
    chartY << v.chartY;
    chartAxisMin = v.chartAxisMin;
    chartAxisMax = v.chartAxisMax;
}

void KeptOsd::Incompatible(const QString &text) { satText = text; }

void KeptOsd::MotorStatus(const MotorView &m, const QColor &color)
{
    if (m.index < 0 || m.index >= kMotorCount)
        return;
    Motor &k = motors[std::size_t(m.index)];
    k.reported = true;
    k.caption = m.caption;
    k.hint = m.hint;
    k.color = color;
    // A shown label stays until "Show SB info" is unticked.
    k.shown = k.shown || m.show;
}

void KeptOsd::HideMotors()
{
    for (Motor &m : motors)
        m.shown = false;
}

} // namespace nav
