// "FLASH Bootloader (ISP)...": a bootloader HEX file and the chip's fuses
// written through an in-system programmer by the outside programmer tool,
// with the serial port freed for the tool's run.
#include "UMain.h"

#include "link/flash/IspCommand.h"
#include "link/protocol/RawDialogue.h"

#include "platform/Cp1252.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/TextFormat.h"
#include "platform/widgets/ProgramControl.h"

#include <QFileInfo>
#include <QProcess>
#include <QShortcut>
#include <QStringDecoder>

namespace {

// The tool's error output goes to the terminal in pieces of at most this size.
constexpr qint64 kToolPieceBytes = 255;
// How long one look for more error output blocks before the windows are
// served again.
constexpr int kToolPollMs = 50;

} // namespace

void TFMain::InitIsp()
{
    // A hidden action's shortcut does nothing in Qt; F10 is the window's own.
    FLASHBootloaderISP1->setShortcutContext(Qt::WidgetShortcut);
    ShortcutF10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    ShortcutF10->setObjectName("ShortcutF10");
    connect(ShortcutF10, &QShortcut::activated, this, [this] { Button1Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(FLASHBootloaderISP1, &QAction::triggered, this, [this] { Button1Click(); });
}

void TFMain::Button1Click()
{
    if (PortChoice().isEmpty())
        return;
    // One tool on the port at a time, and no other raw dialogue beside it.
    if (boardlink::RawDialogueActive())
        return;
    const boardlink::RawDialogueScope dialogue;
    ComTerminal1->ClearScreen();
    OpenDialog1.Filter = "HEX-Dateien|*.hex";
    // The auto-update watch stays idle until an update through the
    // bootloader succeeds again.
    Flash.UpdateSucceeded = false;
    if (!OpenDialog1.ExecuteOpen(this))
        return;
    OpenDialog1.InitialDir = QFileInfo(OpenDialog1.FileName).absolutePath() + '/';

    // The port is the tool's until it has ended; every way out takes it back.
    struct TakeBackPort {
        TFMain &m;
        ~TakeBackPort()
        {
            m.FlashEnv->SetButtonsEnabled(true);
            if (m.ClosedForGood)
                return;
            if (!m.ComTerminal1->SetConnected(true))
                program::ShowException(PortOpenError(m.ComPort1));
            m.UpdateComLed();
        }
    } takeBack{*this};
    FlashEnv->SetButtonsEnabled(false);
    ComTerminal1->SetConnected(false);
    FlashBootloaderIsp();
}

void TFMain::FlashBootloaderIsp()
{
    const QString path = OpenDialog1.FileName;
    const boardlink::IspSettings settings =
        boardlink::ReadIspSettings(platform::BesideProgramForRead(boardlink::kIspSettingsFile), PortChoice());
    const boardlink::IspCommand command = boardlink::BuildIspCommand(settings, path);
    if (!boardlink::IsBootloaderPath(path)) {
        platform::ShowMessage(this,
                              GetText("Nur der Bootloader kann mit der Flash-Funktion programmiert werden. Eine "
                                      "Firmware wird mit 'Update' programmiert !"),
                              GetText("FEHLER / ERROR"), platform::MsgIcon::Error, platform::MB_OK);
        return;
    }
    // Not run with settings that were never read.
    if (settings.tooLarge) {
        platform::ShowMessage(this,
                              platform::FormatText(GetText("The file %s is larger than %d KB - abort !"),
                                                   {platform::BesideProgramForRead(boardlink::kIspSettingsFile),
                                                    (long long)(boardlink::kIspMaxSettingsBytes / 1024)}),
                              GetText("FEHLER / ERROR"), platform::MsgIcon::Error, platform::MB_OK);
        return;
    }
    if (!settings.readError.isEmpty()) {
        platform::ShowMessage(this,
                              platform::FormatText(GetText("The file %s cannot be read: %s - abort !"),
                                                   {platform::BesideProgramForRead(boardlink::kIspSettingsFile),
                                                    settings.readError}),
                              GetText("FEHLER / ERROR"), platform::MsgIcon::Error, platform::MB_OK);
        return;
    }
    TerminalSay(platform::ToCp1252(u"Datei: BOOTLOADER für "), boardlink::kLightRed);
    TerminalSay(QByteArray(command.boardText.toLatin1()), boardlink::kWhite);
    TerminalSay(platform::ToCp1252(QString(boardlink::kIspToolShownName) + ' ' + command.Text() + "\n\r"),
                boardlink::kLime);
    const QString folder = boardlink::PlaceIspCopy(path);
    RunConsoleTool(boardlink::IspToolPath(), command.Arguments(), folder);
}

void TFMain::RunConsoleTool(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess tool;
    tool.setProgram(program);
    tool.setArguments(arguments);
    tool.setWorkingDirectory(folder);
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setReadChannel(QProcess::StandardError);
    tool.start();
    if (!tool.waitForStarted(-1)) {
        platform::ShowMessage(this, GetText("Datei 'avrdude.exe' nicht gefunden!"),
                              GetText("FEHLER"), platform::MsgIcon::None, platform::MB_OK);
        return;
    }
    // The tool writes in the system's encoding; a character cut between two
    // pieces is completed by the next.
    QStringDecoder decode(QStringDecoder::System);
    for (;;) {
        if (tool.bytesAvailable() > 0) {
            const QString text = decode(tool.read(kToolPieceBytes));
            TerminalSay(platform::ToCp1252(text), boardlink::kLime);
            ComTerminal1->viewport()->repaint();
            platform::ProcessMessages();
            continue;
        }
        if (tool.state() == QProcess::NotRunning)
            break;
        tool.waitForReadyRead(kToolPollMs);
        platform::ProcessMessages();
    }
    tool.waitForFinished(-1);
}
