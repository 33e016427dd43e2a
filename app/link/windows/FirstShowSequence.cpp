#include "FirstShowSequence.h"

#include "FormTag.h"
#include "link/model/LinkNeeds.h"
#include "UAcceptLicense.h"
#include "UMain.h"
#include "UUpdate.h"

#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/FirstUse.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/PortChooser.h"
#include "platform/widgets/ProgramControl.h"
#include "platform/widgets/SetFromCode.h"
#include "platform/RegularFile.h"
#include "platform/TextLines.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

void FirstShowSequence::Run()
{
    showGsmItems();
    warnWithout3dLibrary();
    prepareWindow();
    if (!acceptTermsOfUse())
        return;
    openStoredPort();
    prepareTerminal();

    // 16. "/show_osd".
    if (program::ContainsSwitch("/show_osd"))
        boardlink::Needs().ShowMapAtStart();

    // 17. The hub opens as soon as this returns.
    m_main.TimerStartDebug->start();

    runDailyCheck();
}

// 2. GSM menu items when a marker file lies beside the program.
void FirstShowSequence::showGsmItems()
{
    if (QFileInfo::exists(platform::BesideProgramForRead("xyz.$$$"))
        || QFileInfo::exists(platform::BesideProgramForRead("GSM.$$$"))) {
        for (QAction *a : {m_main.GSMcommunication1, m_main.GSMconnecttoSV1, m_main.GSMHangUp1, m_main.N8})
            a->setVisible(true);
    }
}

// 3. The 3D library.
void FirstShowSequence::warnWithout3dLibrary()
{
    if (!QFileInfo::exists(platform::ProgramFolder() + "libSkyvane.so"))
        platform::ShowMessage(&m_main,
                              "libSkyvane.so not found. Programfunctions are limited!\n\nTypical problems:\n"
                              "Are you running the Tool in the correct directory ?\n"
                              "Extract the ZIP file before running the Tool.\n"
                              "Do not drag the exe file onto the desktop (make a link instead)",
                              "WARNING", platform::MsgIcon::Warning, platform::MB_OK);
}

void FirstShowSequence::prepareWindow()
{
    // 4. Window and terminal.
    m_main.setWindowTitle("Hovra-Tool " + m_main.VersionText);
    m_main.resize(m_main.width(), m_main.height() - 25);
    m_main.ComTerminal1->SetFontSize(8);
    m_main.ComTerminal1->SetSize(m_main.ComTerminal1->Rows, 96);

    // 5. Address field.
    if (Tag(m_main.SLAdresse) == 0) {
        m_main.SEAdresse->hide();
        m_main.SLAdresse->hide();
        m_main.SEAdresse->setValue(0);
    }

    // 6.
    AvrVerify = m_main.AVRVerify1->isChecked();
}

// 7. Terms of use at the first start of a version.
bool FirstShowSequence::acceptTermsOfUse()
{
    if (m_main.StoredValue(TFMain::InstallerVersion).toString() != m_main.VersionText) {
        // The terms window is made on its first use: this one.
        platform::Built(FAcceptLicense);
        const QString termsPath = platform::BesideProgramForRead("termuse.txt");
        bool missing = false;
        const std::optional<QByteArray> terms = platform::ReadTextFileWhole(termsPath, platform::kMaxTextFileBytes, nullptr, &missing);
        if (!terms && !missing)
            throw std::runtime_error(QString("Cannot open file \"%1\"").arg(termsPath).toStdString());
        if (terms)
            m_main.AcceptLicense->ShowTerms(platform::FileText(*terms));
        if (m_main.AcceptLicense->HasTerms()) {
            if (program::ShowModal(m_main.AcceptLicense) == 1) {
                m_main.SetStoredValue(TFMain::InstallerVersion, m_main.VersionText);
            } else {
                m_main.close();
                return false;
            }
        } else {
            m_main.SetStoredValue(TFMain::InstallerVersion, m_main.VersionText);
        }
        if (m_main.AcceptLicense->RestartRequested) {
            m_main.close();
            program::Relaunch();
            return false;
        }
    }
    return true;
}

void FirstShowSequence::openStoredPort()
{
    // 9. Speed.
    platform::SetComboIndex(m_main.CBBaudrate, Tag(m_main.CBBaudrate));
    m_main.CBBaudrateChange();

    // 10. - 12. Port selection and opening.
    QComboBox *ComComboBox1 = m_main.ComComboBox1;
    platform::TComPort &ComPort1 = m_main.ComPort1;
    try {
        // By its path: an index names another device once ports come and go.
        platform::SelectStoredPort(ComComboBox1, ComComboBox1->property("Text").toString(), Tag(ComComboBox1));
        m_main.ComComboBox1Change();
        // With no port name stored yet the design default is no one's choice:
        // the first start opens the port chosen in the terms window.
        if (!m_main.FormStorage1.Contains("ComPort1.Port") && !m_main.PortChoice().isEmpty())
            ComPort1.SetPort(m_main.PortChoice());
        if (!ComPort1.Open())
            throw std::runtime_error(ComPort1.ErrorString().toStdString());
    } catch (const std::exception &) {
        m_main.TerminalSay(platform::ToCp1252(m_main.GetText("\n\rERROR: Can't open comport !\n\r")), boardlink::kLightRed);
    }
    m_main.UpdateComLed();

    // 13. The listed port counts from the next opening.
    if (!ComComboBox1->currentText().isEmpty())
        ComPort1.SetPort(ComComboBox1->currentText().trimmed());
}

void FirstShowSequence::prepareTerminal()
{
    // 14. Terminal options.
    m_main.ComTerminal1->AppendLF = m_main.AddLineFeed1->isChecked();
    if (m_main.Bigterminalwindow1->isChecked()) {
        m_main.ApplyTerminalSize(true);
        m_main.move(m_main.x(), 1);
    }

    // 15. Banner.
    try {
        m_main.TerminalSay(QByteArray("---== ") + kProductWebAddress + " ==---", boardlink::kLime);
    } catch (...) {
    }
}

// 18. Daily online check. The online versions window is made on its first
// use: its restored check box decides, and a due check builds it.
void FirstShowSequence::runDailyCheck()
{
    if (!m_main.OnlineVersions)
        return;
    const bool ticked = TFUpdate::RestoreStoredSettings(*m_main.OnlineVersions);
    if (DailyCheckDue(m_main.GetText("CheckForOnlineUpdates"), ticked, DateTimeToDays(QDateTime::currentDateTime()),
                      m_main.StoredValue(TFMain::LastUpdateCheck).toDouble())) {
        if (!m_main.Update)
            platform::Built(FUpdate);
        if (m_main.Update)
            m_main.Update->BCheckForUpdatesClick();
    }
}
