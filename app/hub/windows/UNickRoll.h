#pragma once

#include <QDialog>

#include <cstdint>

class QComboBox;
class QSlider;
class QStackedWidget;
class QWidget;
namespace hub { class AttitudeDisplay; struct SticksView; }
namespace platform { class TLedRaster; }

// The balance page (HelmBoard attitude) and the stick page (WayBoard sticks
// by transmitter mode), one in front at a time.
class TFNickRoll : public QDialog {
    Q_OBJECT
public:
    explicit TFNickRoll(QWidget *parent = nullptr);

    QStackedWidget *Pages = nullptr;
    QWidget *PBalance = nullptr, *PNickRoll = nullptr;
    QSlider *GierMeter = nullptr;
    platform::TLedRaster *Raster = nullptr;                       // 32 x 32
    platform::TLedRaster *Raster1 = nullptr, *Raster2 = nullptr;  // 25 x 25
    QSlider *SGas = nullptr, *SYaw = nullptr, *SNick = nullptr, *SRoll = nullptr;
    QComboBox *CBMode = nullptr;

    void ShowSticks(std::int8_t gas, std::int8_t yaw, std::int8_t roll, std::int8_t nick);
    // The attitude decoder's balance display: caption, yaw meter, one lit cell.
    void ShowBalance(const QString &caption, int yaw, int row, int column, std::uint32_t rgb);
    // "3D": the page for the connected board in front, the window shown.
    void ShowPage(bool balancePage);
    int ModeTag() const { return m_modeTag; }

    // Shows what the attitude frames gave `display` so far and follows it
    // from now on. The stick page's caption comes with its values.
    void Follow(const hub::AttitudeDisplay &display);

    void FormShow();
    void CBModeChange();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void showSticksTitled(const hub::SticksView &sticks);

    const hub::AttitudeDisplay *m_display = nullptr;
    int m_modeTag = 1;   // "Mode 2" at first start
    bool m_firstShow = true;
};

extern TFNickRoll *FNickRoll;
