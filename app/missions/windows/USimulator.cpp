/*
 * Builds a tool window that stays on top and switches the flight simulator on and off at the map's
 * target point. The constructor builds the widgets and translates them, then FormCreate fills in
 * the manual link. Both switch buttons start disabled. FollowMap routes the map's click to
 * TargetPointChosen, which enables the buttons and hides the hint. Each button press, each close
 * and each Esc press calls SendSimulatorSwitch, which reads the target point from Needs at the
 * moment of sending and reports a lost line in a message box.
 */
#include "USimulator.h"

#include "missions/model/MapCompanions.h"

#include "missions/model/MissionsNeeds.h"
#include "NavCommandLook.h"

#include "common/translation/MultiLang.h"
#include "platform/Dialogs.h"
#include "platform/InitSteps.h"
#include "platform/widgets/HelpPages.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFSimulator *FSimulator = nullptr;

using missions::Tr;

TFSimulator::TFSimulator(QWidget *parent)
    : QDialog(parent)
    , Commands(this)
{
    setObjectName("FSimulator");
    platform::ShowInitStep(4, "Simulator");
    setWindowTitle(QStringLiteral("Flight Simulator"));
    // The window gets only a close box and stays above the other windows.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    build();
    // LWebLabel is still empty when the window is translated, so FormCreate passes the link
    // caption through Tr itself.
    TranslateWindow(this);
    FormCreate();
}

void TFSimulator::build()
{
    resize(567, 253);
    auto *outer = new QVBoxLayout(this);
    // Each call appends a word-wrapped label to the outer layout, so the labels appear in the
    // order of these calls.
    auto text = [this, outer](const char *name, const QString &caption) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(name);
        l->setWordWrap(true);
        outer->addWidget(l);
        return l;
    };
    Label1 = text("Label1", QStringLiteral("Here you are able to simulate a complete waypoint (or manual) flight.\r\n"
                                           "- Click on the map to select the HomePosition first.\r\n"
                                           "- Click button \"Simulator ON\" to start flight."));
    Label2 = text("Label2", QStringLiteral("- Then use the transmitter to change control modes (PH, CH, ...) or to fly manually.\r\n"
                                           "A logfile of this simulated flight will also be written to sd card.\r\n"
                                           "\"Simulator OFF\" stops the simulation."));
    Label3 = text("Label3", QStringLiteral("Closing this dialog will also close the simulator mode of the Skyvane.\r\n"
                                           "For more information please visit:"));
    LWebLabel = text("LWebLabel", QString());
    LWebLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Automatic opening is off, so every click goes through linkActivated and the address is
    // checked again before OpenUrl; any address that is not a web address is ignored.
    LWebLabel->setOpenExternalLinks(false);
    connect(LWebLabel, &QLabel::linkActivated, this, [](const QString &url) {
        if (platform::IsWebAddress(url))
            platform::Dialogs().OpenUrl(url);
    });
    auto *row = new QHBoxLayout;
    LStartHint = new QLabel(QStringLiteral("Select starting point in map first..."), this);
    LStartHint->setObjectName("LStartHint");
    LStartHint->setStyleSheet(QStringLiteral("color: rgb(255, 128, 0); font-weight: bold;"));
    row->addWidget(LStartHint, 1);
    BMotorOn = new QPushButton(QStringLiteral("Simulator ON"), this);
    BMotorOn->setObjectName("BMotorOn");
    BMotorOff = new QPushButton(QStringLiteral("Simulator OFF"), this);
    BMotorOff->setObjectName("BMotorOff");
    // Neither switch can be pressed until TargetPointChosen has run after a click on the map.
    BMotorOn->setEnabled(false);
    BMotorOff->setEnabled(false);
    connect(BMotorOn, &QPushButton::clicked, this, &TFSimulator::BMotorOnClick);
    connect(BMotorOff, &QPushButton::clicked, this, &TFSimulator::BMotorOffClick);
    row->addWidget(BMotorOn);
    row->addWidget(BMotorOff);
    outer->addLayout(row);
    missions::ApplyDarkLook(this);
}

void TFSimulator::FormCreate()
{
    // The address comes from a setting and a language file: only a web page is offered.
    const QString address = platform::HelpPageAddress(QString::fromLatin1(kManualPathKey), QString::fromLatin1(kManualPage),
                                                      [](const QString &t) { return Tr(t); });
    const QString caption = Tr(QStringLiteral("Online manual: Flight Simulator"));
    // Any address that is not a web address leaves the label empty, so no link is shown. Address
    // and caption are HTML-escaped because the label shows rich text.
    if (platform::IsWebAddress(address))
        LWebLabel->setText(QStringLiteral("<a href=\"%1\" style=\"color: #00a0ff;\">%2</a>")
                               .arg(address.toHtmlEscaped(), caption.toHtmlEscaped()));
    else
        LWebLabel->setText(QString());
}

void TFSimulator::TargetPointChosen()
{
    BMotorOn->setEnabled(true);
    BMotorOff->setEnabled(true);
    LStartHint->hide();
}

void TFSimulator::FollowMap(const missions::MapCompanions &map)
{
    // Calling this again with the same map would register the click handler and the hide
    // connection a second time, so it returns early instead.
    if (m_map == &map)
        return;
    m_map = &map;
    map.EnableOnClick(this, &TFSimulator::TargetPointChosen);
    // hide() does not run closeEvent, so this path sends no switch command.
    connect(&map, &missions::MapCompanions::SimulatorHideAsked, this, &QWidget::hide);
}

void TFSimulator::BMotorOnClick() { SendSimulatorSwitch(missions::kSimulatorOn); }

void TFSimulator::BMotorOffClick() { SendSimulatorSwitch(missions::kSimulatorOff); }

void TFSimulator::SendSimulatorSwitch(std::uint8_t value)
{
    const double lat = missions::Needs().TargetPointLat();
    const double lon = missions::Needs().TargetPointLon();
    // The callback shows an error only when lineLost is true; a delivered command gives no
    // feedback.
    Commands.SimulatorSwitch(lat, lon, value, [this](bool lineLost) {
        if (lineLost)
            platform::ShowMessage(this, Tr(QString::fromLatin1(missions::kCommandFailedText)), Tr(QStringLiteral("ERROR")),
                                  platform::MsgIcon::Error);
    });
}

void TFSimulator::closeEvent(QCloseEvent *event)
{
    // The off command goes out before the base class accepts the close.
    SendSimulatorSwitch(missions::kSimulatorOff);
    QDialog::closeEvent(event);
}

void TFSimulator::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own Esc handling calls reject(), which hides the window without closeEvent.
    // Calling close() here makes the off command go out.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

#include "moc_USimulator.cpp"
