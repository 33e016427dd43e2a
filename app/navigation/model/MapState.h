#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

namespace nav {

// What the map window holds that the other areas read or set, whether its
// controls exist or not: the target point and its first click, the
// aircraft's heading, the "GPS coordinates" captions and the menu items the
// link, the hub and the announcements follow. The start owns it; the map
// window writes it as it changes and follows what others set.
class MapState : public QObject {
    Q_OBJECT
public:
    // The map's ticked items others read.
    enum class Choice { ReadOnly, SpeakTelemetryData, ShowSpeechAsText, ShowMotorStatus, Keep3DOnTop, Count };

    // The map's target point: a click, a dragged point or the generator's grid centre.
    double TargetPointLat() const { return m_targetLat; }
    double TargetPointLon() const { return m_targetLon; }
    void SetTargetPoint(double lat, double lon)
    {
        m_targetLat = lat;
        m_targetLon = lon;
    }
    // The first map click was made: it arms the generator and the target commands.
    bool TargetPointClicked() const { return m_targetClicked; }
    void MarkTargetPointClicked() { m_targetClicked = true; }

    // The aircraft's last compass heading, whole degrees.
    int AircraftHeading() const { return m_heading; }
    void SetAircraftHeading(int degrees) { m_heading = degrees; }

    // The last GPS position as the "GPS coordinates" items show and store it
    // ("Lat: " and "Lon: " before the numbers).
    QStringList PositionCaptions() const { return {m_latCaption, m_lonCaption}; }
    void ShowPosition(const QString &latCaption, const QString &lonCaption)
    {
        if (latCaption == m_latCaption && lonCaption == m_lonCaption)
            return;
        m_latCaption = latCaption;
        m_lonCaption = lonCaption;
        emit PositionCaptionsChanged();
    }

    bool Chosen(Choice c) const { return m_choices[std::size_t(c)]; }
    void SetChosen(Choice c, bool on) { m_choices[std::size_t(c)] = on; }

signals:
    void PositionCaptionsChanged();

private:
    double m_targetLat = 0, m_targetLon = 0;
    bool m_targetClicked = false;
    int m_heading = 0;
    // The captions before the first fix: the aircraft's place at creation.
    QString m_latCaption = QStringLiteral("Lat: 29.977186");
    QString m_lonCaption = QStringLiteral("Lon: 31.132915");
    // As the map's items start: only the motor status is shown.
    std::array<bool, std::size_t(Choice::Count)> m_choices{false, false, false, true, false};
};

} // namespace nav
