/*
 * Simulates the flight side of navigation commands. 's' waypoints move the SimOsd target and start
 * a timer, and each step moves position and altitude straight toward the target. The timer stops
 * on arrival, or on touchdown when landing. 'i' saves the current point list as a WPL file on the
 * shared SimMemoryCard and answers 'I'.
 */
#include "SimNavCommands.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// One 1e-7 degree step of latitude in metres; longitude steps are scaled by the cosine of
// latitude.
constexpr double kMetresPerE7Lat = 0.0111195;   // 1e-7 degree of latitude
// An altitude field of this value means land at the point.
constexpr int kLandAltitude = -1000;

// Signed 32-bit little-endian; Handle's size checks keep `at + 3` inside the payload.
std::int32_t get32(const QByteArray &b, int at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    return std::int32_t(v);
}

// Example: equal to a latitude step at the equator, and half of it at 60 degrees.
double metresPerE7Lon(std::int32_t lat) { return kMetresPerE7Lat * std::cos(lat * 1e-7 * M_PI / 180.0); }

} // namespace

SimNavCommands::SimNavCommands(SimOsd &osd, SimMemoryCard &card, QObject *parent)
    : QObject(parent)
    , m_osd(osd)
    , m_card(card)
{
    m_motion.setInterval(kStepMs);
    connect(&m_motion, &QTimer::timeout, this, &SimNavCommands::step);
}

bool SimNavCommands::AtTarget(double metres) const
{
    // A flat-plane distance that uses the target's latitude for the longitude scale.
    const double dx = (m_osd.Now.lon - TargetLon) * metresPerE7Lon(TargetLat);
    const double dy = (m_osd.Now.lat - TargetLat) * kMetresPerE7Lat;
    return std::hypot(dx, dy) <= metres;
}

bool SimNavCommands::Handle(const SimFrame &f, const Sender &send)
{
    // Payloads of 179 bytes, a HelmBoard parameter set, fall through as not handled, so another
    // handler can take them.
    if (f.letter == 's' && f.payload.size() >= 30 && f.payload.size() < 179) {
        // When Silent, the frame is consumed but neither logged nor acted on.
        if (!Silent)
            point(f.payload.left(30));
        return true;
    }
    if (f.letter == 'i' && f.payload.size() >= 22) {
        if (!Silent)
            save(f.payload.left(22), send);
        return true;
    }
    return false;
}

void SimNavCommands::point(const QByteArray &p)
{
    Commands.push_back(p);
    const std::int32_t lon = get32(p, 0), lat = get32(p, 4), alt = get32(p, 8);
    // Status byte 12 and event byte 17 choose the action. Status 3 starts the simulator with event
    // 3 and stops it with event 0, and does nothing for other events. Only status 1 sets a target.
    const int status = std::uint8_t(p[12]);
    const int eventFlag = std::uint8_t(p[17]);
    if (status == 3) {
        if (eventFlag == 3) {
            // The simulated flight starts on the ground at the point.
            SimulatorOn = true;
            State = Mode::Simulating;
            m_osd.Moving = false;
            // Position, home and target all become the point, so nothing moves until a target
            // arrives.
            m_osd.Now.lon = m_osd.Now.homeLon = TargetLon = lon;
            m_osd.Now.lat = m_osd.Now.homeLat = TargetLat = lat;
            Altitude = TargetAltitude = 0;
            m_osd.Now.altimeter = 0;
            m_motion.stop();
        } else if (eventFlag == 0) {
            SimulatorOn = false;
            State = Mode::Idle;
            m_motion.stop();
        }
        return;
    }
    if (status != 1)
        return;
    TargetLon = lon;
    TargetLat = lat;
    m_osd.Now.targetLon = lon;
    m_osd.Now.targetLat = lat;
    m_osd.Moving = false;
    // Altitude comes in tenths of a metre: 1000 gives 100 m. Climb rate (byte 21) and speed (byte
    // 22) are also in tenths: 25 gives 2.5.
    if (alt == kLandAltitude) {
        State = Mode::Landing;
        TargetAltitude = 0;
        ClimbRate = std::uint8_t(p[21]) / 10.0;
        Speed = std::uint8_t(p[22]) / 10.0;
    } else {
        State = Mode::Flying;
        TargetAltitude = alt / 10.0;
        ClimbRate = std::uint8_t(p[21]) / 10.0;
        Speed = std::uint8_t(p[22]) / 10.0;
    }
    m_motion.start();
}

void SimNavCommands::step()
{
    // Simulated seconds per tick, scaled by TimeFactor.
    const double seconds = kStepMs / 1000.0 * TimeFactor;
    SimOsd::Flight &n = m_osd.Now;
    // Straight to the target at the commanded speed.
    const double mx = metresPerE7Lon(TargetLat), my = kMetresPerE7Lat;
    const double dx = (TargetLon - n.lon) * mx, dy = (TargetLat - n.lat) * my;
    const double distance = std::hypot(dx, dy);
    // Speed has a floor of 0.1, so a zero speed still makes progress.
    const double reach = std::max(Speed, 0.1) * seconds;
    // Within one step the position snaps to the target exactly, so rounding cannot make it
    // overshoot and come back.
    if (distance <= reach) {
        n.lon = TargetLon;
        n.lat = TargetLat;
    } else {
        // The metre offsets are turned back into 1e-7 degree units and rounded.
        n.lon += std::int32_t(std::lround(dx / distance * reach / mx));
        n.lat += std::int32_t(std::lround(dy / distance * reach / my));
    }
    // Clamped to 32000 so it fits in int16.
    n.targetDistance = std::int16_t(std::min(distance, 32000.0));
    // Climb or sink at the climb rate (the descent rate when landing).
    const double rate = std::max(ClimbRate, 0.1) * seconds;
    if (std::abs(TargetAltitude - Altitude) <= rate)
        Altitude = TargetAltitude;
    else
        Altitude += TargetAltitude > Altitude ? rate : -rate;
    n.altimeter = std::int16_t(std::lround(Altitude));
    // Landing ends on the ground within 0.5 m. A flight stops its timer once both position and
    // altitude are reached, but stays in Flying.
    if (State == Mode::Landing && Altitude <= 0 && AtTarget(0.5)) {
        State = Mode::Landed;
        m_motion.stop();
    } else if (State == Mode::Flying && AtTarget(0.5) && Altitude == TargetAltitude) {
        m_motion.stop();
    }
}

void SimNavCommands::save(const QByteArray &p, const Sender &send)
{
    SaveRequests.push_back(p);
    const int index = std::uint8_t(p[0]);
    // Byte 2 allows overwriting a save with the same index.
    const bool overwrite = p[2] != 0;
    // The name is bytes 10..20, cut at the first NUL.
    QByteArray name = p.mid(10, 11);
    name.truncate(name.indexOf('\0') < 0 ? name.size() : name.indexOf('\0'));
    // The PointList callback, when set, takes precedence over Points.
    const std::vector<QByteArray> points = PointList ? PointList() : Points;

    // The card's 8.3 name: the index and the first letters of the name.
    QByteArray stem = QByteArray::number(index).rightJustified(2, '0') + '_';
    QByteArray shortName;
    for (char c : name.toUpper())
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            shortName.append(c);
    // Example: index 3 and name "Hill top" give "/WPL/03_HILLT.WPL".
    const QByteArray path = "/WPL/" + stem + shortName.left(5) + ".WPL";
    int result = 1;
    // Codes in order of checking: 0 bad index, 3 no card, 4 no points, 2 exists without overwrite,
    // 1 saved.
    if (index < 1 || index > 99)
        result = 0;
    else if (m_card.NoCard)
        result = 3;
    else if (points.empty())
        result = 4;
    else {
        bool exists = false;
        for (const auto &file : m_card.Files)
            exists = exists || file.first.startsWith("/WPL/" + stem);
        if (exists && !overwrite)
            result = 2;
        else {
            // Every file with this prefix is removed first, so a save under a new name replaces
            // the old one.
            for (auto it = m_card.Files.begin(); it != m_card.Files.end();)
                it = it->first.startsWith("/WPL/" + stem) ? m_card.Files.erase(it) : std::next(it);
            m_card.AddFile(path, wplText(points, name));
        }
    }
    // SaveResult changes only the answer; the file may already be written.
    if (SaveResult)
        result = *SaveResult;
    QByteArray answer;
    // The index is echoed plus SaveIndexShift.
    answer.append(char(index + SaveIndexShift));
    answer.append(char(result));
    send('I', answer);
}

QByteArray SimNavCommands::wplText(const std::vector<QByteArray> &points, const QByteArray &name) const
{
    QByteArray t = "[General]\r\nFileVersion=3\r\nName=" + name + "\r\nNumberOfWaypoints=" + QByteArray::number(int(points.size())) + "\r\n";
    int i = 1;
    for (const QByteArray &p : points) {
        // Points shorter than 30 bytes are not written, and the numbering counts only the points
        // that are.
        if (p.size() < 30)
            continue;
        t += "[Point" + QByteArray::number(i++) + "]\r\n";
        t += "Latitude=" + QByteArray::number(get32(p, 4) / 1e7, 'f', 7) + "\r\n";
        t += "Longitude=" + QByteArray::number(get32(p, 0) / 1e7, 'f', 7) + "\r\n";
        t += "Altitude=" + QByteArray::number(get32(p, 8) / 10.0, 'f', 1) + "\r\n";
        // Type is byte 19 plus one.
        t += "Type=" + QByteArray::number(std::uint8_t(p[19]) + 1) + "\r\n";
    }
    return t;
}

} // namespace sim

#include "moc_SimNavCommands.cpp"
