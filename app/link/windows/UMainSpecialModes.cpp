// The terminal pop-up menu's special link modes: the Jeti and HoTT receiver
// update modes, the JetiBox hand-over and the GSM modem's dial and hang-up.
// Each takes the port for a raw dialogue and so does nothing while another
// one (a firmware transfer, in-system programming) holds it.
#include "UMain.h"

#include "UDialUp.h"
#include "link/model/LinkNeeds.h"

#include "link/protocol/RawDialogue.h"
#include "link/protocol/SpecialModes.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/widgets/ProgramControl.h"

#include <QLineEdit>

using namespace boardlink;

namespace {

const char *const kJetiUpdateQuestion =
    "You are going to activate the Jeti update mode. Make sure, that you are connected to the HelmBoard directly! "
    "\n\rAfter activating, the Skyvane-Tool will SHUT DOWN and you are able to START the firmware update of the Jeti "
    "Duplex Receiver RSV2. \n\n\rDo you want to continue  ?";
const char *const kHottUpdateQuestion =
    "You are going to activate the HoTT update mode. Make sure, that you are connected to the HelmBoard directly! "
    "\n\rAfter activating, the Skyvane-Tool will SHUT DOWN and you are able to START the firmware update of the "
    "Graupner HoTT Receiver. \n\n\rDo you want to continue  ?";
const char *const kJetiBoxQuestion =
    "You are going to activate the JetiBox emulation.\n\r.Please restart the Skyvane to return to normal operation "
    "mode.\n\n\rDo you want to continue  ?";

// The warning boxes of the modes: only Yes goes on (No, Help, closing do not).
bool AnsweredYes(TFMain &m, const char *question)
{
    return platform::ShowMessage(&m, m.GetText(question), m.GetText("WARNING"), platform::MsgIcon::Warning,
                                 platform::MB_YESNO | platform::MB_HELP)
           == platform::IDYES;
}

void SetCarrierWatch(bool on)
{
    Needs().SetHubCarrierTimer(on);
}

} // namespace

void TFMain::InitSpecialModes()
{
    connect(ActivateJetiupdatemode1, &QAction::triggered, this, [this] { ActivateJetiupdatemode1Click(); });
    connect(ActivateHoTTupdatemode1, &QAction::triggered, this, [this] { ActivateHoTTupdatemode1Click(); });
    connect(JeitBoxemulation1, &QAction::triggered, this, [this] { JeitBoxemulation1Click(); });
    connect(GSMconnecttoSV1, &QAction::triggered, this, [this] { GSMconnecttoSV1Click(); });
    connect(GSMHangUp1, &QAction::triggered, this, [this] { GSMHangUp1Click(); });
}

void TFMain::ActivateJetiupdatemode1Click() { EnterReceiverUpdateMode(JetiUpdateMode, kJetiUpdateQuestion); }

void TFMain::ActivateHoTTupdatemode1Click() { EnterReceiverUpdateMode(HottUpdateMode, kHottUpdateQuestion); }

// The HelmBoard hands its port to the receiver, whose maker's tool takes it
// over: this program lets the port go and ends.
void TFMain::EnterReceiverUpdateMode(std::uint8_t mode, const char *question)
{
    if (RawDialogueActive() || !AnsweredYes(*this, question))
        return;
    const RawDialogueScope dialogue;
    SendFrame('j', HelmBoard, QByteArray(1, char(mode)));
    platform::Delay(kUpdateModeWaitMs);
    ComDataPacket1.SetComPort(nullptr);
    ComTerminal1->SetComPort(nullptr);
    close();
}

// Unlike the other raw writes, a port that cannot take the bytes ends the
// command with an error box; "RX only" writes nothing and goes on, as every
// other write then does.
bool TFMain::WriteUartRedirectMagic()
{
    if (Needs().ReadOnly() || Link.PortFault) {
        Link.ClearRawRx();
        return true;
    }
    if (!ComPort1.Connected()) {
        program::ShowException(QStringLiteral("Can't write to comport %1: the port is not open").arg(ComPort1.Port()));
        return false;
    }
    Link.ClearRawRx();
    if (!ComPort1.Write(UartRedirectMagic())) {
        program::ShowException(
            QStringLiteral("Can't write to comport %1: %2").arg(ComPort1.Port(), ComPort1.ErrorString()));
        return false;
    }
    return true;
}

void TFMain::JeitBoxemulation1Click()
{
    if (RawDialogueActive() || !AnsweredYes(*this, kJetiBoxQuestion))
        return;
    // Held until the JetiBox window gives the port back.
    const RawDialogueScope dialogue;
    Needs().SetHubTimer(false);
    if (!WriteUartRedirectMagic())
        return;
    platform::Delay(kAfterRedirectMagicMs);
    const QByteArray toHelmBoard(1, char(kPassThroughToHelmBoard));
    SendFrame('u', WayBoard, toHelmBoard);
    platform::Delay(kAfterPassThroughFrameMs);
    SendFrame('u', WayBoard, toHelmBoard);
    platform::Delay(kAfterPassThroughFrameMs);
    SendFrame('j', HelmBoard, QByteArray(1, char(JetiBoxEmulation)));
    platform::Delay(kAfterJetiBoxModeMs);

    platform::TComDataPacket *screens = Needs().JetiBoxPacket();
    if (!screens)
        return; // no JetiBox window: the frames keep the port
    ComDataPacket1.SetComPort(nullptr);
    ComTerminal1->SetComPort(nullptr);
    screens->StartString = QByteArray(1, kJetiScreenStartByte);
    screens->StopString = QByteArray(1, kJetiScreenStopByte);
    screens->SetComPort(&ComPort1);
    ComTerminal1->ClearScreen();
    // Closing the window gives the port back to the frames and the terminal.
    Needs().ShowJetiBoxModal();
}

void TFMain::GSMconnecttoSV1Click()
{
    if (RawDialogueActive() || !DialUp)
        return;
    if (program::ShowModal(DialUp) == TFDialUp::kResultOk)
        DialGsmModem();
}

// The modem's answers are not waited for: they show in the terminal, which
// stays on the port, and a call that does not connect shows as a lost link.
void TFMain::DialGsmModem()
{
    if (RawDialogueActive() || !DialUp)
        return;
    const RawDialogueScope dialogue;
    Needs().SetHubTimer(false);
    const QByteArray init = ModemInitLine(DialUp->EModemInit->text());
    if (!init.isEmpty())
        Link.WriteRawBytes(init);
    TerminalSay("\r\nDialing, please wait...\r\n", kLime);
    Link.WriteRawBytes(ModemDialLine(DialUp->EDialCommand->text(), DialUp->EPhoneNumber->text()));
    LimitedDatalink1->setChecked(true);
    GsmLinkMode = true;
    GSMcommunication1->setChecked(true);
}

void TFMain::GSMHangUp1Click()
{
    if (RawDialogueActive())
        return;
    if (platform::ShowMessage(this, GetText("Hang up GSM modem ? \n\n\r(This will disconnect the SV communication link)"),
                              GetText("WARNUNG"), platform::MsgIcon::Question, platform::MB_YESNO)
        != platform::IDYES)
        return;
    const RawDialogueScope dialogue;
    SetCarrierWatch(false);
    GSMcommunication1->setChecked(false);
    Needs().SetHubTimer(false);
    TerminalSay("Hang up...\r\n", kLime);
    for (const ModemStep &step : ModemHangUpSteps()) {
        Link.WriteRawBytes(step.bytes);
        if (step.waitAfterMs > 0)
            platform::Delay(step.waitAfterMs);
    }
    GsmLinkMode = false;
    LimitedDatalink1->setChecked(false);
    SetCarrierWatch(true);
}
