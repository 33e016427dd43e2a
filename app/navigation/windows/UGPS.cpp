/*
 * Shows a u-blox receiver's data while the board passes its serial stream through. Four
 * UbxSplitter objects are attached to the board link's port on each showing; each picks out one
 * message type. Their handlers decode the payload and update the info table, the UTC clock, the
 * signal bars, the LED row and the per-column labels, and pass positions and satellites on to
 * FDevMap when it exists. A one-second timer keeps the hub's poll off, watches the line and polls
 * MON-VER until the software version arrives. Closing stops the timer, switches the receiver and
 * board back unless Alt was held, detaches the splitters and turns the hub poll back on.
 */
#include "UGPS.h"
#include "UDevMap.h"

#include "common/translation/MultiLang.h"
#include "link/protocol/FrameLink.h"
#include "link/protocol/SpecialModes.h"
#include "navigation/model/NavNeeds.h"

#include "platform/Colors.h"
#include "platform/DataPath.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/InitSteps.h"
#include "platform/widgets/LedMatrix.h"
#include "platform/widgets/MouseUp.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLCDNumber>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

// The window's global pointer; the destructor clears it only while it still points at that
// instance.
TFGPS *FGPS = nullptr;

namespace {

// One channel per column: the bars' BarWidth 16 plus BarSpacing 2 equal this, so bar i and the
// labels of column i both start at x = 18 * i.
constexpr int kColumnWidth = 18;
constexpr int kBarsTop = 32;
// The labels under the bars start at kBarsTop + kBarsHeight = 205.
constexpr int kBarsHeight = 173;
// A signal number stays inside its bar's column, a pixel from the next.
constexpr int kNumberWidth = kColumnWidth - 1;
constexpr int kNumberHeight = 12;
// Three digits are wider than a column: the ids of neighbouring columns
// stand in two rows, so none runs into the next.
constexpr int kIdWidth = 25;
// 243 + 22 = 265, the window's base height, so the buttons end at its bottom edge.
constexpr int kButtonsTop = 243, kButtonHeight = 22;
constexpr int kFlagWidth = 18;
constexpr int kFlagHeight = 12;

using platform::colors::kBlack;
using platform::colors::kGray;
using platform::colors::kLime;
using platform::colors::kRed;
using platform::colors::kSilver;
using platform::colors::kWhite;
using platform::colors::kYellow;

// The dB scale beside the bars, 0 to 50 with the bars' height.
class DbScale : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(kSilver);
        QFont f = font();
        f.setPixelSize(9);
        p.setFont(f);
        const int h = height() - 1;
        for (int db = 0; db <= TGpsSpectrum::kMax; db += 5) {
            // Scale on h = height - 1, so 50 dB lands on y = 0; e.g. height 173 gives h 172, and
            // 10 dB gives 172 - 1720/50 = 172 - 34 = 138.
            const int y = h - db * h / TGpsSpectrum::kMax;
            p.drawLine(0, y, db % 10 == 0 ? 6 : 3, y);
            // Labels stay inside the scale at its ends.
            const int top = std::clamp(y - 6, 0, h - 12);
            // Only every second tick, the multiples of 10, gets a label; the others stay short (3
            // px against 6).
            if (db % 10 == 0)
                p.drawText(QRect(8, top, width() - 8, 12), Qt::AlignLeft | Qt::AlignVCenter, QString::number(db));
        }
    }
};

// The system flags, 18 x 12: GPS, GLONASS, BeiDou, Galileo.
std::array<QPixmap, 4> systemFlags()
{
    // Every block below paints its whole pixmap, and each QPainter is scoped so it has ended
    // before the pixmaps are returned.
    std::array<QPixmap, 4> flags;
    for (QPixmap &f : flags)
        f = QPixmap(kFlagWidth, kFlagHeight);
    {
        QPainter p(&flags[0]);   // stripes with a blue canton
        for (int y = 0; y < kFlagHeight; y += 2) {
            p.fillRect(0, y, kFlagWidth, 1, QColor(178, 34, 52));
            p.fillRect(0, y + 1, kFlagWidth, 1, kWhite);
        }
        p.fillRect(0, 0, 8, 6, QColor(60, 59, 110));
    }
    {
        QPainter p(&flags[1]);   // white, blue, red
        p.fillRect(0, 0, kFlagWidth, 4, kWhite);
        p.fillRect(0, 4, kFlagWidth, 4, QColor(0, 57, 166));
        p.fillRect(0, 8, kFlagWidth, 4, QColor(213, 43, 30));
    }
    {
        QPainter p(&flags[2]);   // red with a yellow star
        p.fillRect(flags[2].rect(), QColor(222, 41, 16));
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(255, 222, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(4.5, 3.5), 2.2, 2.2);
    }
    {
        QPainter p(&flags[3]);   // a ring of yellow dots on blue
        p.fillRect(flags[3].rect(), QColor(0, 51, 153));
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(255, 204, 0));
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 12; ++i) {
            // Steps of 30 degrees give twelve dots on a circle of radius 4 around (9, 6), the
            // middle of the 18 x 12 flag.
            const double a = i * M_PI / 6;
            p.drawEllipse(QPointF(9 + 4 * std::cos(a), 6 + 4 * std::sin(a)), 0.8, 0.8);
        }
    }
    return flags;
}

// An LCD with flat segments and no frame, coloured through the WindowText role its segments are
// drawn with.
QLCDNumber *number(QWidget *parent, int digits, const QColor &color)
{
    auto *n = new QLCDNumber(digits, parent);
    n->setSegmentStyle(QLCDNumber::Flat);
    n->setFrameShape(QFrame::NoFrame);
    QPalette pal = n->palette();
    pal.setColor(QPalette::WindowText, color);
    n->setPalette(pal);
    return n;
}

// A column's number: digits of the window's size, a status colour lightened
// until it reads on black.
// The numbers under the bars and the scale's captions: small enough that a
// whole line of text fits the rows of kNumberHeight.
QFont smallNumbers(QFont f)
{
    f.setPixelSize(10);
    return f;
}

// Starts at "0", like a cleared column, in the small font and the readable variant of the colour.
QLabel *digits(QWidget *parent, const QColor &color)
{
    auto *n = new QLabel(QStringLiteral("0"), parent);
    n->setAlignment(Qt::AlignCenter);
    n->setFont(smallNumbers(n->font()));
    QPalette pal = n->palette();
    pal.setColor(QPalette::WindowText, platform::colors::ReadableOnBlack(color));
    n->setPalette(pal);
    return n;
}

// Compares first, so the same colour arriving with every packet leaves the palette, and the
// label's repaint, alone.
void setDigitsColor(QLabel *n, const QColor &color)
{
    const QColor readable = platform::colors::ReadableOnBlack(color);
    if (n->palette().color(QPalette::WindowText) == readable)
        return;
    QPalette pal = n->palette();
    pal.setColor(QPalette::WindowText, readable);
    n->setPalette(pal);
}

} // namespace

// One value per bar, all 0, so nothing is drawn until SetBar gives a bar a height.
TGpsSpectrum::TGpsSpectrum(int bars, QWidget *parent)
    : QWidget(parent)
    , m_values(size_t(bars), 0)
{
}

void TGpsSpectrum::SetBar(int index, int value)
{
    // An index outside the bars is ignored; values are clamped to 0..kMax and a repaint is
    // requested only on change.
    if (index < 0 || index >= Bars())
        return;
    value = std::clamp(value, 0, kMax);
    if (m_values[size_t(index)] == value)
        return;
    m_values[size_t(index)] = value;
    update();
}

// Out-of-range indices read as 0, the same as an empty bar.
int TGpsSpectrum::Bar(int index) const { return index >= 0 && index < Bars() ? m_values[size_t(index)] : 0; }

void TGpsSpectrum::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int h = height();
    // Zone borders from the full height: h 173 and Percent1 40 give redTop 173 - 69 = 104, and
    // Percent2 40 gives yellowTop 104 - 69 = 35; green lies above 35.
    const int redTop = h - h * Percent1 / 100;
    const int yellowTop = redTop - h * Percent2 / 100;
    for (int i = 0; i < Bars(); ++i) {
        const int v = m_values[size_t(i)];
        if (v <= 0)
            continue;
        // E.g. v 25 at h 173: top = 173 - 4325/50 = 173 - 86 = 87, so the bar is red from 104 down
        // and yellow from 87 to 104, with no green.
        const int top = h - v * h / kMax;
        const int x = i * (BarWidth + BarSpacing);
        // Zones from the bottom: red, yellow, green.
        const auto zone = [&](int from, int to, const QColor &c) {
            // Each zone is cut at the bar's top; a zone wholly above the top has a >= b and is
            // skipped.
            const int a = std::max(top, from), b = to;
            if (a < b)
                p.fillRect(x, a, BarWidth, b - a, c);
        };
        zone(redTop, h, kRed);
        zone(yellowTop, redTop, kYellow);
        zone(0, yellowTop, kLime);
    }
}

// The caption before the clock and the buttons as large as their texts need
// in the font, never smaller than drawn for the usual one; the clock moves
// aside and the window grows with them.
void TFGPS::fitTextsToFont()
{
    // The caption keeps at least its drawn 36 x 20; the clock stays 3 px to its right but never
    // left of 662.
    const QSize utc = LUtc->sizeHint().expandedTo(QSize(36, 20));
    LUtc->setGeometry(624, 8, utc.width(), utc.height());
    GPSClock->move(std::max(662, LUtc->geometry().right() + 3), 2);
    // Both buttons share the tallest height any of them needs.
    const int buttonHeight = std::max({kButtonHeight, BDevMap->sizeHint().height(), VrDemoButton1->sizeHint().height()});
    BDevMap->setGeometry(10, kButtonsTop, std::max(120, BDevMap->sizeHint().width()), buttonHeight);
    VrDemoButton1->setGeometry(706, kButtonsTop, std::max(90, VrDemoButton1->sizeHint().width()), buttonHeight);
    // The window keeps 806 x 265 at least, and grows to hold the clock plus 5 px and the Exit
    // button plus 11 px.
    setFixedSize(std::max({806, GPSClock->geometry().right() + 5, VrDemoButton1->geometry().right() + 11}),
                 std::max(265, kButtonsTop + buttonHeight));
}

TFGPS::TFGPS(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FGPS");
    platform::ShowInitStep(4, "GPS");
    setWindowTitle(QStringLiteral("GPS-Data"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    // The base size; fitTextsToFont may enlarge it once the texts are set.
    setFixedSize(806, 265);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBlack);
    pal.setColor(QPalette::WindowText, kSilver);
    setPalette(pal);
    setAutoFillBackground(true);

    // One LED per shown channel, each a column wide, above the bars.
    SV_Leds = new platform::TLedRaster(1, nav::kUbxShownChannels, this);
    SV_Leds->setObjectName("SV_Leds");
    SV_Leds->setGeometry(0, 17, kColumnWidth * nav::kUbxShownChannels, 13);
    SV_Leds->setToolTip(QStringLiteral("SV used for navigation"));
    SV_Leds->SetLitColor(kLime);

    SVInfo = new TGpsSpectrum(nav::kUbxShownChannels, this);
    SVInfo->setObjectName("SVInfo");
    SVInfo->setGeometry(0, kBarsTop, 580, kBarsHeight);

    auto *scale = new DbScale(this);
    scale->setGeometry(582, kBarsTop, 28, kBarsHeight);
    auto *lDb = new QLabel(QStringLiteral("dB"), this);
    lDb->setFont(smallNumbers(lDb->font()));
    lDb->setGeometry(584, kBarsTop - 15, 24, 13);
    auto *lId = new QLabel(QStringLiteral("ID"), this);
    lId->setFont(smallNumbers(lId->font()));
    // Beside the first row of ids (217); odd columns put theirs a row lower.
    lId->setGeometry(584, kBarsTop + kBarsHeight + kNumberHeight, 24, 13);

    LUtc = new QLabel(QStringLiteral("UTC:"), this);
    LUtc->setObjectName("LUtc");
    LUtc->setGeometry(624, 8, 36, 20);
    GPSClock = number(this, 8, kLime);
    GPSClock->setObjectName("GPSClock");
    GPSClock->setGeometry(662, 2, 140, 32);
    GPSClock->setToolTip(QStringLiteral("UTC time"));
    GPSClock->display(QStringLiteral("00:00:00"));

    // A label column and a value column, one row per InfoRow; 6 rows of 18 plus 2 fit without
    // scrolling.
    SatInfo = new QTableWidget(InfoRows, 2, this);
    SatInfo->setObjectName("SatInfo");
    SatInfo->horizontalHeader()->hide();
    SatInfo->verticalHeader()->hide();
    SatInfo->verticalHeader()->setDefaultSectionSize(18);
    SatInfo->horizontalHeader()->setDefaultSectionSize(100);
    SatInfo->setGeometry(620, 50, 184, 6 * 18 + 2);
    SatInfo->setColumnWidth(0, 90);
    SatInfo->setColumnWidth(1, 92);
    SatInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SatInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SatInfo->setEnabled(false);
    // Display only, and legible as such on the black window.
    QPalette table = SatInfo->palette();
    // The Disabled group is set too, so the disabled table keeps silver on black.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        table.setColor(g, QPalette::Base, kBlack);
        table.setColor(g, QPalette::Text, kSilver);
    }
    SatInfo->setPalette(table);
    // Every cell gets an item here, so Info and setInfo can use item() without a null check.
    for (int r = 0; r < InfoRows; ++r)
        for (int c = 0; c < 2; ++c)
            SatInfo->setItem(r, c, new QTableWidgetItem);

    BDevMap = new QPushButton(QStringLiteral("Deviation map"), this);
    BDevMap->setObjectName("BDevMap");
    BDevMap->setGeometry(10, kButtonsTop, 120, kButtonHeight);
    connect(BDevMap, &QPushButton::clicked, this, [this] { BDevMapClick(); });
    VrDemoButton1 = new QPushButton(QStringLiteral("Exit"), this);
    VrDemoButton1->setObjectName("VrDemoButton1");
    VrDemoButton1->setGeometry(706, kButtonsTop, 90, kButtonHeight);
    // Runs from the event loop: closing waits, and the button must first finish its release.
    platform::OnMouseUp(
        VrDemoButton1, [this](Qt::MouseButton, Qt::KeyboardModifiers mods) { VrDemoButton1MouseUp(mods); },
        platform::MouseUpDelivery::Queued);
    fitTextsToFont();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kPollIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TFGPS::Timer1Timer);

    ImageListFlags = systemFlags();

    // The splitters only route their frames here; nothing arrives until FormShow gives them a
    // port.
    ComDataPacket_NAVSOL.OnPacket = [this](const QByteArray &p) { ComDataPacket_NAVSOLPacket(p); };
    ComDataPacket_SVINFO.OnPacket = [this](const QByteArray &p) { ComDataPacket_SVINFOPacket(p); };
    ComDataPacket_MONVER.OnPacket = [this](const QByteArray &p) { ComDataPacket_MONVERPacket(p); };
    ComDataPacket_POSLLH.OnPacket = [this](const QByteArray &p) { ComDataPacket_POSLLHPacket(p); };

    // FormCreate
    if (TMultiLang *tr = ProgramTranslator())
        tr->TranslateForm(this);
}

TFGPS::~TFGPS()
{
    // Detaching the port first means no packet reaches a window being destroyed.
    for (nav::UbxSplitter *s : {&ComDataPacket_NAVSOL, &ComDataPacket_SVINFO, &ComDataPacket_MONVER, &ComDataPacket_POSLLH})
        s->Packets.SetComPort(nullptr);
    if (FGPS == this)
        FGPS = nullptr;
}

boardlink::FrameLink *TFGPS::link() const { return nav::Needs().Link(); }

// Reads the value column; the label column is filled at the first showing.
QString TFGPS::Info(InfoRow row) const { return SatInfo->item(row, 1)->text(); }

void TFGPS::setInfo(InfoRow row, const QString &text)
{
    QTableWidgetItem *item = SatInfo->item(row, 1);
    // Only a changed text is written, so repeated values cause no repaint.
    if (item->text() != text)
        item->setText(text);
}

void TFGPS::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Restoring from the task bar is no new showing.
    if (!e->spontaneous())
        FormShow();
}

// Runs on every non-spontaneous showing; the hub poll stays off until FormClose turns it back on.
void TFGPS::FormShow()
{
    nav::Needs().SetHubPollTimer(false);
    Timer1->start();
    if (FirstShow) {
        FirstShow = false;
        // The order must follow the InfoRow enum, since row r gets labels[r].
        const char *const labels[InfoRows] = {"Satellites", "Fix mode", "Data count", "Channels", "SW-Version", "HW-Version"};
        for (int r = 0; r < InfoRows; ++r)
            SatInfo->item(r, 0)->setText(nav::Tr(QString::fromLatin1(labels[r])));
        buildColumns();
        // Centred on its screen only on the first showing; later showings keep the position.
        if (const QScreen *screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    boardlink::FrameLink *l = link();
    for (nav::UbxSplitter *s : {&ComDataPacket_NAVSOL, &ComDataPacket_SVINFO, &ComDataPacket_MONVER, &ComDataPacket_POSLLH}) {
        // StartString is set again from Start() on every showing before the port is attached; with
        // no link the port is nullptr.
        s->Packets.StartString = s->Start();
        s->Packets.SetComPort(l ? &l->ComPort1 : nullptr);
    }
    // A line that is down at the showing counts as never up, so checkLine stays silent until it
    // has been up once.
    m_lineWasUp = l && l->ComPort1.Connected();
    m_lineLostShown = false;
}

void TFGPS::buildColumns()
{
    // The labels are made after the window is visible, so each is shown explicitly; a new child of
    // a visible widget stays hidden.
    for (int i = 0; i < nav::kUbxShownChannels; ++i) {
        const int x = kColumnWidth * i;
        SignalNumbers[size_t(i)] = digits(this, kSilver);
        SignalNumbers[size_t(i)]->setGeometry(x, kBarsTop + kBarsHeight, kNumberWidth, kNumberHeight);
        // Three digits: SBAS, BeiDou and Galileo ids reach past 99.
        SatelliteIds[size_t(i)] = digits(this, kGray);
        // (18 - 25) / 2 truncates to -3, so an id stands 3 px left of its column, clamped to 0 for
        // column 0; e.g. column 1 spans x 15..40 on the lower row, y 229, column 2 the upper row,
        // y 217.
        SatelliteIds[size_t(i)]->setGeometry(std::max(0, x + (kColumnWidth - kIdWidth) / 2),
                                             kBarsTop + kBarsHeight + kNumberHeight * (1 + i % 2), kIdWidth, kNumberHeight);
        SystemFlags[size_t(i)] = new QLabel(this);
        SystemFlags[size_t(i)]->setGeometry(x + 2, 3, kFlagWidth, kFlagHeight);
        for (QWidget *w : std::initializer_list<QWidget *>{SignalNumbers[size_t(i)], SatelliteIds[size_t(i)], SystemFlags[size_t(i)]})
            w->show();
    }
}

void TFGPS::ComDataPacket_NAVSOLPacket(const QByteArray &packet)
{
    const std::optional<QByteArray> payload = nav::UbxPayload(packet);
    if (!payload)
        return;
    const std::optional<nav::NavSol> sol = nav::DecodeNavSol(*payload);
    if (!sol)
        return;
    // The count is shown before the increment, so the first NAV-SOL shows 0.
    setInfo(RowDataCount, QString::number(NavSolCount));
    ++NavSolCount;
    setInfo(RowSatellites, QString::number(sol->numSV));
    setInfo(RowFixMode, nav::FixModeText(sol->gpsFix, sol->flags, nav::Tr));
    // ShowGpsTime
    GpsTime = nav::GpsUtcTimeOfDay(sol->iTOW, sol->flags);
    GPSClock->display(GpsTime.toString(QStringLiteral("hh:mm:ss")));
}

void TFGPS::clearColumn(int i)
{
    SV_Leds->SetCell(i, false);
    SVInfo->SetBar(i, 0);
    // The labels exist only after the first showing; ids are made with the numbers, so one check
    // covers both.
    if (SignalNumbers[size_t(i)]) {
        SignalNumbers[size_t(i)]->setNum(0);
        SatelliteIds[size_t(i)]->setNum(0);
    }
}

void TFGPS::ComDataPacket_SVINFOPacket(const QByteArray &packet)
{
    const std::optional<QByteArray> payload = nav::UbxPayload(packet);
    if (!payload)
        return;
    const std::optional<nav::NavSvInfo> info = nav::DecodeNavSvInfo(*payload);
    if (!info)
        return;
    setInfo(RowChannels, QString::number(info->numCh));
    // Columns past the channels reported, or before the labels exist, are reset to 0.
    for (int i = 0; i < nav::kUbxShownChannels; ++i) {
        if (i >= int(info->channels.size()) || !SignalNumbers[size_t(i)]) {
            clearColumn(i);
            continue;
        }
        const nav::SvChannel &ch = info->channels[size_t(i)];
        SVInfo->SetBar(i, ch.cno);
        SignalNumbers[size_t(i)]->setNum(int(ch.cno));
        SatelliteIds[size_t(i)]->setNum(int(ch.svid));
        const nav::SatelliteLook look = nav::LookOf(ch, nav::Tr);
        // A negative flagIndex leaves the column without a flag.
        SystemFlags[size_t(i)]->setPixmap(look.flagIndex >= 0 ? ImageListFlags[size_t(look.flagIndex)] : QPixmap());
        // The deviation map gets each satellite only while it exists.
        if (FDevMap)
            FDevMap->AddSatellite(ch.svid, ch.elev, ch.azim, look.letter, look.color, look.hint, look.number);
        setDigitsColor(SatelliteIds[size_t(i)], look.color);
        SV_Leds->SetCell(i, look.used);
        setDigitsColor(SignalNumbers[size_t(i)], look.signalColor);
    }
}

void TFGPS::ComDataPacket_MONVERPacket(const QByteArray &packet)
{
    const std::optional<QByteArray> payload = nav::UbxPayload(packet);
    if (!payload)
        return;
    // The decoder returns no optional, so any payload that passes UbxPayload fills both version
    // rows.
    const nav::MonVer v = nav::DecodeMonVer(*payload);
    setInfo(RowSwVersion, v.swVersion);
    setInfo(RowHwVersion, v.hwVersion);
}

void TFGPS::ComDataPacket_POSLLHPacket(const QByteArray &packet)
{
    const std::optional<QByteArray> payload = nav::UbxPayload(packet);
    if (!payload)
        return;
    const std::optional<nav::NavPosLlh> pos = nav::DecodeNavPosLlh(*payload);
    // Positions go on at rate 5; the map window's AddNavPosition uses 3.
    if (pos && FDevMap)
        FDevMap->AddPosition(kPositionRate, pos->lon, pos->lat);
}

void TFGPS::writeRaw(const QByteArray &bytes)
{
    // Without a link the bytes are dropped.
    if (boardlink::FrameLink *l = link())
        l->WriteRawBytes(bytes);
}

void TFGPS::checkLine()
{
    // A reconnect restarts the hub's poll; while the monitor is shown its
    // frames would only go to the receiver.
    nav::Needs().SetHubPollTimer(false);
    boardlink::FrameLink *l = link();
    // Up needs a link, a connected port and no PortFault.
    const bool up = l && l->ComPort1.Connected() && !l->PortFault;
    if (up) {
        m_lineWasUp = true;
        return;
    }
    // The loss is reported once per showing, and only after the line has been up; FormShow resets
    // both flags.
    if (!m_lineWasUp || m_lineLostShown)
        return;
    m_lineLostShown = true;
    platform::ShowMessageLater(this, this, QStringLiteral("GPS monitor line lost"),
                               nav::Tr(QStringLiteral("The connection to the WayBoard was lost: no more GPS data arrives.\n\r"
                                                      "The values shown are the last ones received.")),
                               nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
}

void TFGPS::Timer1Timer()
{
    // The monitor's poll: its box comes after it, and the poll goes on.
    const platform::DataPathHandler inHandler("the GPS monitor's tick (TFGPS::Timer1Timer)");
    checkLine();
    // MON-VER is polled each tick until the software version row has text.
    if (Info(RowSwVersion).isEmpty())
        writeRaw(nav::kUbxMonVerPoll);
}

void TFGPS::BDevMapClick() { nav::Needs().ShowDevMap(); }

void TFGPS::VrDemoButton1MouseUp(Qt::KeyboardModifiers mods)
{
    // Alt held on release keeps the receiver and board in pass-through when the window closes.
    KeepPassThrough = mods & Qt::AltModifier;
    close();
}

void TFGPS::closeEvent(QCloseEvent *e)
{
    // A second close while the close sequence waits is the same close.
    if (m_closing) {
        e->ignore();
        return;
    }
    // Reset after FormClose, so a later close after reopening runs the whole sequence again.
    m_closing = true;
    FormClose();
    m_closing = false;
    e->accept();
}

// Escape goes through close(), so the close sequence runs instead of only hiding.
void TFGPS::reject() { close(); }

void TFGPS::FormClose()
{
    // The poll must not go out between the last bytes.
    Timer1->stop();
    // Turns NAV-SVINFO off and sends the escape twice, with waits of 250, 250 and 100 ms, 600 ms
    // in all.
    if (!KeepPassThrough) {
        writeRaw(nav::kUbxNavSvInfoOff);
        platform::Delay(kCloseSettleMs);
        writeRaw(boardlink::PassThroughEscape());
        platform::Delay(kCloseSettleMs);
        writeRaw(boardlink::PassThroughEscape());
        platform::Delay(kCloseEndMs);
    } else {
        platform::ShowMessage(this,
                              nav::Tr(QStringLiteral("Ublox module and WayBoard are still in gps debug mode. \n\r"
                                                     "You now can close the DO-Ruzi and start the ucenter-tool for advanced configuration.\n\r"
                                                     "This option is only for EXPERTS !")),
                              nav::Tr(QStringLiteral("Information")), platform::MsgIcon::Information);
    }
    // Detached on every close, so a hidden window receives no frames until the next FormShow.
    for (nav::UbxSplitter *s : {&ComDataPacket_NAVSOL, &ComDataPacket_SVINFO, &ComDataPacket_MONVER, &ComDataPacket_POSLLH})
        s->Packets.SetComPort(nullptr);
    nav::Needs().HideDevMap();
    Timer1->stop();
    // Turns the hub poll back on, matching the FormShow that turned it off.
    nav::Needs().SetHubPollTimer(true);
}

#include "moc_UGPS.cpp"
