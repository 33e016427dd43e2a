#pragma once

#include "navigation/model/Ubx.h"

#include <QDialog>
#include <QPixmap>

#include <array>
#include <cstdint>

class QLabel;
class QLCDNumber;
class QPushButton;
class QTableWidget;
class QTimer;

namespace boardlink { class FrameLink; }
namespace platform { class TLedRaster; }

// Signal bars of the receiver's channels: one bar per column, 0 to 50 dB,
// coloured red, yellow and green by height; a bar at 0 is not drawn.
class TGpsSpectrum : public QWidget {
    Q_OBJECT
public:
    explicit TGpsSpectrum(int bars, QWidget *parent = nullptr);
    static constexpr int kMax = 50;
    int Percent1 = 40;   // the red zone, in percent of the range
    int Percent2 = 40;   // the yellow zone above it
    int BarWidth = 16;
    int BarSpacing = 2;
    void SetBar(int index, int value);
    int Bar(int index) const;
    int Bars() const { return int(m_values.size()); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::vector<int> m_values;
};

// The GPS monitor "GPS-Data": the u-blox receiver's channels, fix, time and
// versions while the WayBoard passes the receiver's serial data through.
class TFGPS : public QDialog {
    Q_OBJECT
public:
    explicit TFGPS(QWidget *parent = nullptr);
    ~TFGPS() override;

    TGpsSpectrum *SVInfo = nullptr;
    platform::TLedRaster *SV_Leds = nullptr;
    QLCDNumber *GPSClock = nullptr;
    QLabel *LUtc = nullptr;
    QTableWidget *SatInfo = nullptr;
    QPushButton *VrDemoButton1 = nullptr;
    QPushButton *BDevMap = nullptr;
    QTimer *Timer1 = nullptr;
    std::array<QPixmap, 4> ImageListFlags;
    // Made at the first showing.
    // Digits in the window's font, in a colour that reads on black.
    std::array<QLabel *, nav::kUbxShownChannels> SignalNumbers{};
    std::array<QLabel *, nav::kUbxShownChannels> SatelliteIds{};
    std::array<QLabel *, nav::kUbxShownChannels> SystemFlags{};

    nav::UbxSplitter ComDataPacket_NAVSOL{nav::kUbxNavSolStart};
    nav::UbxSplitter ComDataPacket_SVINFO{nav::kUbxNavSvInfoStart};
    nav::UbxSplitter ComDataPacket_MONVER{nav::kUbxMonVerStart};
    nav::UbxSplitter ComDataPacket_POSLLH{nav::kUbxNavPosLlhStart};

    // NAV-SOL messages since the program started (never reset).
    std::uint32_t NavSolCount = 0;
    // "Exit" was released with Alt held: closing leaves the pass-through on.
    bool KeepPassThrough = false;
    bool FirstShow = true;
    // The receiver's UTC time the clock shows.
    QTime GpsTime{0, 0, 0};

    // Waits of the close sequence.
    static constexpr int kCloseSettleMs = 250;
    static constexpr int kCloseEndMs = 100;
    static constexpr int kPollIntervalMs = 1000;
    static constexpr int kPositionRate = 5;

    enum InfoRow { RowSatellites, RowFixMode, RowDataCount, RowChannels, RowSwVersion, RowHwVersion, InfoRows };
    QString Info(InfoRow row) const;

    void FormShow();
    void FormClose();
    void ComDataPacket_NAVSOLPacket(const QByteArray &packet);
    void ComDataPacket_SVINFOPacket(const QByteArray &packet);
    void ComDataPacket_MONVERPacket(const QByteArray &packet);
    void ComDataPacket_POSLLHPacket(const QByteArray &packet);
    void Timer1Timer();
    void BDevMapClick();
    void VrDemoButton1MouseUp(Qt::KeyboardModifiers mods);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void buildColumns();
    void fitTextsToFont();
    void setInfo(InfoRow row, const QString &text);
    void clearColumn(int i);
    void writeRaw(const QByteArray &bytes);
    void checkLine();
    boardlink::FrameLink *link() const;

    bool m_closing = false;
    bool m_lineWasUp = false;
    bool m_lineLostShown = false;
};

extern TFGPS *FGPS;
