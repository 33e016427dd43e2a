/*
 * Shows one of two pages in a single window. The balance page has a yaw slider and a 32 by 32 LED
 * raster that lights one cell. The sticks page has four read-only stick sliders and two 25 by 25
 * rasters whose lit cells depend on the chosen stick mode. Follow ties the window to an attitude
 * display object, replays that object's last balance and sticks views in the order they arrived,
 * and then follows its signals. The stick mode is read from storage at construction, applied to
 * the combo box on the first show, and written back on each change. The window placement is
 * restored at construction and saved on close.
 */
#include "UNickRoll.h"

#include "hub/model/AttitudeDisplay.h"
#include "hub/model/SerialChannels.h"

#include "common/translation/MultiLang.h"
#include "platform/InitSteps.h"
#include "platform/widgets/FormStorage.h"
#include "platform/widgets/LedMatrix.h"
#include "platform/widgets/OnScreen.h"
#include "platform/widgets/SetFromCode.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

TFNickRoll *FNickRoll = nullptr;

namespace {
// The settings section and key under which the chosen stick mode is stored.
const QString kNickRollSection = QStringLiteral("Control");
const QString kModeKey = QStringLiteral("CBMode.Tag");

// Returns an unparented panel. QStackedWidget::addWidget later gives it a parent.
QWidget *blackPanel(const char *name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    return w;
}

QSlider *stickSlider(QWidget *parent, const char *name)
{
    auto *s = new QSlider(Qt::Vertical, parent);
    s->setObjectName(name);
    // The range matches the int8_t stick values that ShowSticks passes in.
    s->setRange(-128, 127);
    s->setEnabled(false);   // display only
    return s;
}
} // namespace

TFNickRoll::TFNickRoll(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FNickRoll");
    platform::ShowInitStep(4, "Nick/Roll");
    setWindowTitle(QStringLiteral("Balance"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Pages = new QStackedWidget(this);
    layout->addWidget(Pages);

    PBalance = blackPanel("PBalance");
    auto *balance = new QVBoxLayout(PBalance);
    GierMeter = new QSlider(Qt::Horizontal, PBalance);
    GierMeter->setObjectName("GierMeter");
    GierMeter->setRange(-128, 127);
    GierMeter->setEnabled(false);
    balance->addWidget(GierMeter);
    Raster = new platform::TLedRaster(32, 32, PBalance);
    Raster->setObjectName("Raster");
    balance->addWidget(Raster, 1);
    Pages->addWidget(PBalance);

    PNickRoll = blackPanel("PNickRoll");
    auto *grid = new QGridLayout(PNickRoll);
    Raster1 = new platform::TLedRaster(25, 25, PNickRoll);
    Raster1->setObjectName("Raster1");
    Raster2 = new platform::TLedRaster(25, 25, PNickRoll);
    Raster2->setObjectName("Raster2");
    grid->addWidget(Raster1, 0, 0);
    grid->addWidget(Raster2, 0, 1);
    auto *sliders = new QHBoxLayout;
    const char *const labels[4] = {"GAS:", "YAW:", "NICK:", "ROLL:"};
    const char *const labelNames[4] = {"LGas", "LYaw", "LNick", "LRoll"};
    // Pointers to the member fields, so the loop can fill each slider field in turn.
    QSlider **targets[4] = {&SGas, &SYaw, &SNick, &SRoll};
    const char *const names[4] = {"SGas", "SYaw", "SNick", "SRoll"};
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(QString::fromLatin1(labels[i]), PNickRoll);
        label->setObjectName(labelNames[i]);
        *targets[i] = stickSlider(PNickRoll, names[i]);
        sliders->addWidget(label);
        sliders->addWidget(*targets[i]);
    }
    grid->addLayout(sliders, 1, 0);
    auto *modeBox = new QVBoxLayout;
    auto *modeLabel = new QLabel(QStringLiteral("Select mode:"), PNickRoll);
    modeLabel->setObjectName("LSelectMode");
    CBMode = new QComboBox(PNickRoll);
    CBMode->setObjectName("CBMode");
    platform::SetComboItems(CBMode, {QStringLiteral("Mode 1"), QStringLiteral("Mode 2"), QStringLiteral("Mode 3"),
                                     QStringLiteral("Mode 4")});
    // No mode is selected until the first show applies the stored one.
    platform::SetComboIndex(CBMode, -1);
    modeBox->addWidget(modeLabel);
    modeBox->addWidget(CBMode);
    modeBox->addStretch();
    grid->addLayout(modeBox, 1, 1);
    connect(CBMode, &QComboBox::currentIndexChanged, this, [this] { CBModeChange(); });
    Pages->addWidget(PNickRoll);

    const platform::TFormStorage store(kNickRollSection);
    const int tag = store.ReadInteger(kModeKey, 1);
    // A stored value outside 0..3 falls back to 1, the same default used when the key is missing.
    // Example: a stored 7 gives index 1.
    m_modeTag = tag >= 0 && tag < 4 ? tag : 1;

    if (TMultiLang *tr = ProgramTranslator())
        tr->TranslateForm(this);
    resize(420, 330);
    store.RestoreToolPlacement(this);
    // Centred only when the stored section has no Width entry.
    if (!store.Contains(QStringLiteral("Width")))
        platform::CentreOnScreen(this);
}

void TFNickRoll::Follow(const hub::AttitudeDisplay &display)
{
    // Following the same display again does nothing, so its signals are not connected twice.
    if (m_display == &display)
        return;
    m_display = &display;
    // What the frames told it so far, in the order they told it.
    auto showSticks = [this, &display] {
        if (display.LastSticks())
            showSticksTitled(*display.LastSticks());
    };
    auto showBalance = [this, &display] {
        if (const std::optional<hub::BalanceView> &b = display.LastBalance())
            ShowBalance(b->caption, b->yaw, b->row, b->column, b->rgb);
    };
    // The view that arrived last is replayed last, so its title is the one left showing. When
    // SticksLast is true, balance is drawn first and sticks second.
    if (display.SticksLast()) {
        showBalance();
        showSticks();
    } else {
        showSticks();
        showBalance();
    }
    // Later updates arrive through the display's signals. Qt ends these connections when either
    // object is destroyed.
    connect(&display, &hub::AttitudeDisplay::BalanceShown, this, [this](const hub::BalanceView &b) {
        ShowBalance(b.caption, b.yaw, b.row, b.column, b.rgb);
    });
    connect(&display, &hub::AttitudeDisplay::SticksShown, this, &TFNickRoll::showSticksTitled);
}

void TFNickRoll::showSticksTitled(const hub::SticksView &sticks)
{
    // Every sticks update sets the fixed title, replacing the balance caption.
    setWindowTitle(QStringLiteral("Sticks"));
    ShowSticks(sticks.gas, sticks.yaw, sticks.roll, sticks.nick);
}

void TFNickRoll::ShowSticks(std::int8_t gas, std::int8_t yaw, std::int8_t roll, std::int8_t nick)
{
    SGas->setValue(gas);
    SYaw->setValue(yaw);
    SRoll->setValue(roll);
    SNick->setValue(nick);
    // The cells depend on the current combo index. When StickCellsFor returns nothing, the sliders
    // still move and the rasters keep their lit cells.
    const auto cells = hub::StickCellsFor(CBMode->currentIndex(), gas, yaw, roll, nick);
    if (!cells)
        return;
    // Each cell number is split into a row and a column of the 25-wide raster. Example: 60 gives
    // row 2, column 10.
    Raster1->LightOnly(cells->left / 25, cells->left % 25);
    Raster2->LightOnly(cells->right / 25, cells->right % 25);
}

void TFNickRoll::ShowBalance(const QString &caption, int yaw, int row, int column, std::uint32_t rgb)
{
    setWindowTitle(caption);
    GierMeter->setValue(yaw);
    // The colour is set before lighting, so the single lit cell takes the new colour.
    Raster->SetLitColor(QColor::fromRgb(rgb));
    Raster->LightOnly(row, column);
}

void TFNickRoll::ShowPage(bool balancePage)
{
    // Both pages share one window. show and raise bring it to the front even when it is already
    // open.
    Pages->setCurrentWidget(balancePage ? PBalance : PNickRoll);
    show();
    raise();
}

void TFNickRoll::FormShow()
{
    // The stored mode is applied only on the first show, so later shows keep the user's current
    // choice.
    if (!m_firstShow)
        return;
    m_firstShow = false;
    platform::SetComboIndex(CBMode, m_modeTag);
}

void TFNickRoll::CBModeChange()
{
    // No selection (-1) is never stored.
    if (CBMode->currentIndex() < 0)
        return;
    m_modeTag = CBMode->currentIndex();
    platform::TFormStorage(kNickRollSection).WriteInteger(kModeKey, m_modeTag);
}

void TFNickRoll::showEvent(QShowEvent *e)
{
    // The mode is applied before the base class handles the show.
    FormShow();
    QDialog::showEvent(e);
}

void TFNickRoll::closeEvent(QCloseEvent *e)
{
    // The placement is saved on every close, and the constructor restores it.
    platform::TFormStorage(kNickRollSection).SavePlacement(this);
    QDialog::closeEvent(e);
}

#include "moc_UNickRoll.cpp"
