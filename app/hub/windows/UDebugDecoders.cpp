// The hub's frame handlers: debug data, analog names and their cache,
// attitude, board versions.
#include "UDebug.h"

#include "link/protocol/FrameLink.h"
#include "platform/widgets/ProgramControl.h"

#include "common/translation/MultiLang.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/SetFromCode.h"

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace {

// The pause before a board is asked for the version of the board behind it.
constexpr int kVersionFollowUpMs = 5000;


} // namespace

// Decodes one debug record into the four status lamps, the analog values, the scope's next sample
// and the receive indicator. It also restarts the name fetch when the record comes from a board
// other than the one the names were read from.
void TFDebug::ShowDebugData(boardlink::FramePayload p)
{
    // A payload that Parse rejects leaves every control and the scope as they were.
    const auto rec = hub::DebugDataRecord::Parse(p);
    if (!rec)
        return;
    for (int i = 0; i < 4; ++i) {
        const hub::Lamp lamp = hub::LampFor(*rec, i);
        platform::TLed *led = StatusLED[size_t(i)];
        // A lamp that is on but neither Error nor Ok keeps whatever colour it was given last.
        led->SetActive(lamp.state != hub::LampState::Off);
        if (lamp.state == hub::LampState::Error)
            led->SetColor(QColor(255, 0, 0));
        else if (lamp.state == hub::LampState::Ok)
            led->SetColor(QColor(0, 255, 0));
        // lampHint translates only when the hint changes, and the tooltip is set only when its
        // text differs, so a steady hint costs nothing per frame.
        const QString &hint = lampHint(i, lamp.hint);
        if (led->toolTip() != hint)
            led->setToolTip(hint);
        BStatusDetails[size_t(i)]->setVisible(lamp.details);
    }
    // The value labels show the page of 16 channels in view; a minimised hub
    // sets them when it is restored (a label's new text costs even unseen).
    const bool seen = !isMinimized();
    // Example: with the upper page shown, channel 20 goes to label 4 (20 - 16), and channels 0 to
    // 15 only update their stored texts.
    const int shownFrom = UpperChannelsShown ? 16 : 0;
    const bool record = ScopeReady && ScopeRecording;
    // Zero-filled, so series past AnalogCount get 0 in the appended sample.
    std::array<std::int16_t, hub::ScopeStore::kSeries> sample{};
    for (int i = 0; i < AnalogCount; ++i) {
        const std::int16_t v = rec->Values[size_t(i)];
        const QString text = QString::number(v);
        if (seen && i >= shownFrom && i < shownFrom + 16)
            if (hub::ValueLabel *label = AnalogValueLabels[size_t(i - shownFrom)])
                label->SetValue(text);
        // The texts are kept for every channel, seen or not, so showLastValues can put them on the
        // labels after a restore.
        AnalogValueTexts[i] = text;
        if (record && i < hub::ScopeStore::kSeries) {
            sample[size_t(i)] = v;
            m_valueRange[size_t(i)].Add(v);
        }
    }
    if (record) {
        ScopeData.Append(ScopeSampleIndex, sample, std::min(AnalogCount, Chart1->graphCount()));
        // Records only schedule a replot; the chart is drawn at its own pace, not once per record.
        scheduleReplot();
    }
    // The step advances even while minimised, so the activity character after a restore follows
    // the count of records, not the ones painted.
    ++RxActivityStep;
    if (seen)
        LRxDaten->SetValue(hub::ActivityChar(RxActivityStep - 1));
    const std::uint8_t a = lastFrameAddress();
    // Without a link nothing is checked. When the sending address differs from the one the names
    // came from, the fetch starts again at index 0, and the lens-board items show only for the
    // lens board.
    if (m_link && a != m_link->LastLabelAddress) {
        State.LabelFetchPending = true;
        State.NextLabelIndex = 0;
        hub::Needs().SetLensBoardItemsVisible(a == boardlink::LensBoard);
    }
}

// The cached translation is reused while both the hint text and the attached link stay the same; a
// new hint or another link calls tr_ again. The reference returned lives in m_lampHints.
const QString &TFDebug::lampHint(int lamp, const QString &hint)
{
    TranslatedHint &h = m_lampHints[size_t(lamp)];
    if (!h.known || h.source != hint || h.via != m_link.data()) {
        h.source = hint;
        h.via = m_link.data();
        h.text = tr_(hint);
        h.known = true;
    }
    return h.text;
}

// Takes analog names strictly in order. A frame is accepted only while the scope is set up, and
// only when its index equals State.NextLabelIndex and is below kAnalogCount.
void TFDebug::ShowAnalogLabel(std::uint8_t index, boardlink::FramePayload namePayload)
{
    if (!ScopeReady)
        return;
    if (index != State.NextLabelIndex || index >= hub::kAnalogCount) {
        // Any mismatch sets the flag, but the box is only shown when the index is the character
        // code of 'I' or 'W'. Every other mismatch is dropped silently, and the box comes at most
        // once while the flag stays set.
        if (!NamesMismatchReported) {
            NamesMismatchReported = true;
            if (index == 'I' || index == 'W')
                platform::ShowMessageLater(this, this, QStringLiteral("analog names mismatch"),
                                           tr_("Hardware is NOT compatible with Hovra-Tool  - please update..."),
                                           tr_("INFORMATION"), platform::MsgIcon::Information);
        }
        return;
    }
    // Advanced before ProcessMessages below, so that a following name's frame handled there is
    // checked against the next index.
    ++State.NextLabelIndex;
    setWindowTitle(tr_("Getting label") + QStringLiteral(" %1...").arg(index));
    LRxDaten->SetValue(hub::ActivityChar(RxActivityStep++));
    const QString name = hub::AnalogLabelName(namePayload);
    platform::ProcessMessages();
    SetSeriesTitle(index, tr_(name));
    // AnalogNames keeps the untranslated name for the cache file; only the series title gets the
    // translation.
    AnalogNames[index] = name;
    ChartListBox1Exit();
    // Example: with AnalogCount 32, the frame with index 31 ends the fetch. It clears the pending
    // flag, saves the cache and restores the caption and board line.
    if (index + 1 == AnalogCount) {
        State.LabelFetchPending = false;
        SaveLabelCache();
        setWindowTitle(mainCaption());
        refreshSeriesList();
        LCD_Zeile3->SetText(hub::BoardLine(lastFrameAddress()));
    }
}

// Stores the attitude for other windows and gives the 3D view degrees only once its library is
// loaded. Stick values go to the balance display for the HelmBoard and the stick display for the
// WayBoard; any other address gets neither.
void TFDebug::Show3DData(boardlink::FramePayload p)
{
    const auto rec = hub::AttitudeRecord::Parse(p);
    if (!rec)
        return;
    const hub::Attitude att = hub::AttitudeOf(*rec);
    AttitudeNick = att.Nick;
    AttitudeRoll = att.Roll;
    AttitudeYaw = att.Yaw;
    if (m_view3d && m_view3d->LibraryLoaded()) {
        const auto deg = hub::AttitudeDegrees(*rec);
        m_view3d->SetAttitude(deg[0], deg[1], deg[2]);
    }
    const std::uint8_t a = lastFrameAddress();
    if (a == boardlink::HelmBoard) {
        const hub::RasterCell cell = hub::BalanceCell(rec->StickNick, rec->StickRoll);
        hub::Needs().ShowBalance(QStringLiteral("Balance"), rec->StickYaw, cell.row, cell.column, cell.color.rgb());
    } else if (a == boardlink::WayBoard) {
        hub::Needs().ShowSticks(rec->StickGas, rec->StickYaw, rec->StickNick, rec->StickRoll);
    }
    // Debug values reach the view even when its library is not loaded.
    if (m_view3d)
        m_view3d->SetDebugValues(rec->DebugValues);
}

// The file name depends on the board address and the version key, so a board reporting another
// version key reads and writes a different cache file.
static QString LabelCachePath(std::uint8_t address, const std::array<std::uint8_t, 10> &key, bool forWrite)
{
    const QString name = hub::LabelCacheFileName(address, key);
    return forWrite ? platform::BesideProgramForWrite(name) : platform::BesideProgramForRead(name);
}

// Only addresses 0 to 2 have a name cache, and it is keyed by VersionKey as set by the last
// version frame.
void TFDebug::SaveLabelCache()
{
    const std::uint8_t a = lastFrameAddress();
    if (a > 2)
        return;
    const QString path = LabelCachePath(a, VersionKey, true);
    QString why;
    // Said once a run, after the last name's frame was handled: the names
    // are read from the board again next time.
    if (!hub::SaveLabelFile(path, AnalogNames, &why) && !std::exchange(LabelCacheFailureSaid, true))
        platform::ShowMessageLater(this, this, QStringLiteral("label cache"),
                                   tr_("The analog names could not be kept in %1\n%2\nThey are read from the board again at the next start.")
                                       .arg(QDir::toNativeSeparators(path), why),
                                   tr_("ERROR"), platform::MsgIcon::Warning);
}

// Fills the names from the cache for the current board and returns true only when a file was read.
// The map-at-start step below runs on any call that passes the address and ScopeReady check, cache
// or not.
bool TFDebug::LoadLabelCache()
{
    const std::uint8_t a = lastFrameAddress();
    if (a > 2 || !ScopeReady)
        return false;
    bool loaded = false;
    if (const auto names = hub::LoadLabelFile(LabelCachePath(a, VersionKey, false))) {
        // Recording this address makes ShowDebugData see the same board, so it does not start
        // fetching the names from the board again.
        m_link->LastLabelAddress = a;
        for (int i = 0; i < hub::kAnalogCount; ++i) {
            AnalogNames[i] = (*names)[i];
            SetSeriesTitle(i, tr_((*names)[i]));
        }
        setWindowTitle(mainCaption());
        refreshSeriesList();
        LCD_Zeile3->SetText(hub::BoardLine(a));
        ChartListBox1Exit();
        loaded = true;
    }
    if (ShowMapAtStart) {
        ShowMapAtStart = 0;
        // After the poll's tick that asked: the switch to the WayBoard waits,
        // and the map's first show may ask a box.
        QMetaObject::invokeMethod(this, [this] {
            BOSD->click();
            hub::Needs().BringMapToFront();
        }, Qt::QueuedConnection);
    }
    return loaded;
}

// Decodes a version frame: it stores the bytes, may offer a program update, and applies
// PlanVersion's plan to the controls. It also collects follow-up version requests, which are sent
// after one shared wait.
void TFDebug::ShowVersionInfo(boardlink::FramePayload p)
{
    const auto rec = hub::BoardVersionInfo::Parse(p.data, p.size);
    if (!rec)
        return;
    const hub::BoardVersionInfo v = *rec;
    const std::uint8_t a = lastFrameAddress();
    const hub::HubNeeds &needs = hub::Needs();
    // Read afresh at each use, because ProcessMessages runs between the uses.
    const auto showInfoTicked = [&] { return needs.ShowUpdateInfoTicked(); };
    LastVersionInfo = v.bytes;
    // Finding the option unticked cancels the update question for the rest of the run, even if it
    // is ticked later.
    if (!showInfoTicked())
        ShowUpdateInfoPending = false;
    State.VersionKnown = true;
    platform::ProcessMessages();

    const hub::ProgramVersion own = hub::ParseProgramVersion(hub::kProgramVersion);
    // The newest-version check runs on every frame; UpdateOnceFlags[0] lets only the first failing
    // one go further. That flag is cleared even when no question is asked.
    if (!needs.CheckNewestVersion(QStringLiteral("DO-Ruzi"), own.major, own.minor, own.patch)
        && UpdateOnceFlags[0]) {
        UpdateOnceFlags[0] = false;
        if (ShowUpdateInfoPending && showInfoTicked()) {
            // Cleared before the box: frames handled while it is open ask nothing more.
            ShowUpdateInfoPending = false;
            platform::ShowLater(this, QStringLiteral("update question"), [this] {
                if (platform::ShowMessage(this, tr_("There is a DO-Ruzi update available !\n\nOpen version list ?"),
                                          tr_("INFORMATION"), platform::MsgIcon::Information, platform::MB_YESNO)
                    == platform::IDYES)
                    hub::Needs().ShowUpdateList();
            });
        }
    }

    const hub::VersionPlan plan = hub::PlanVersion(a, v, GsmLinkMode());
    // Processing goes on after this, so the rest of the plan is still applied to the controls.
    if (plan.incompatible) {
        Poll->Stop();
        SetDisplayLines(QStringLiteral("--=  Hovra Tool  =--"), QString(20, ' '), QStringLiteral("   INCOMPATIBLE     "), QString(20, ' '));
        SV_WriteParam->setEnabled(false);
        // Said once the frame's handler has returned; further frames of an
        // incompatible board meanwhile add no box.
        platform::ShowMessageLater(this, this, QStringLiteral("incompatible board"),
                                   tr_("Hardware is NOT compatible to Hovra-Tool !\n\n\rPlease update to the lastest Hovra-Tool AND firmware versions.\n\rUpdate functions are still active... !"),
                                   tr_("WARNING"), platform::MsgIcon::Error);
    }
    // Every step below only shows or enables controls; an absent optional or a false flag leaves
    // the control as it was.
    if (plan.settingsEnabled)
        SV_WriteParam->setEnabled(*plan.settingsEnabled);
    const int motorTab = PageControl1->indexOf(TabSheet10);
    PageControl1->setTabVisible(motorTab, plan.motorTabShown);
    if (plan.setVersionKey)
        VersionKey = v.bytes;
    if (plan.sdCardShown)
        BSdCard->setVisible(true);
    if (plan.northBoardShown)
        BSwitchToNorthBoard->setVisible(true);
    if (plan.gpsEnabled)
        enableGpsSwitch();
    if (plan.naviEnabled)
        BSwitchToNavi->setEnabled(true);
    if (plan.hb)
        LHBVersion->setText(*plan.hb);
    if (plan.wb)
        LWBVersion->setText(*plan.wb);
    if (plan.sb) {
        LSBVersion->setText(*plan.sb);
        if (plan.spinNoticeDirect || plan.spinNoticeRelayed)
            LSBVersion->setStyleSheet(plan.sbWarned ? "color: #c80000;" : "color: black;");
    }
    // Flag 4 is for a notice about a SpinBoard answering directly, 5 for a relayed one. It only
    // clears when ShowFirmwareNotice returns true, so a notice that is not taken up is tried again
    // on the next frame.
    const int flag = plan.spinNoticeDirect ? 4 : 5;
    if ((plan.spinNoticeDirect || plan.spinNoticeRelayed) && UpdateOnceFlags[size_t(flag)]) {
        // The notice's box comes once this handler has returned.
        if (hub::Needs().ShowFirmwareNotice(QStringLiteral("SB"), v.SpinBoard() / 100, v.SpinBoard() % 100, 0))
            UpdateOnceFlags[size_t(flag)] = false;
    }
    applyNewestCheck(plan.newest, v);
    if (plan.saveToSdShown)
        hub::Needs().ShowSaveToSdItems();
    // A later plan for the same board address replaces the board asked for behind it.
    if (plan.followUp)
        VersionFollowUps[plan.followUp->first] = plan.followUp->second;
    // One wait at a time: a frame during the wait only updates what it sends.
    if (VersionFollowUps.empty() || VersionFollowUpWaiting)
        return;
    // Delay runs the event loop, so version frames handled during the five seconds re-enter this
    // method. They add to VersionFollowUps and return at the check above.
    VersionFollowUpWaiting = true;
    {
        // The schedule goes on while the decoder waits, also when the frame
        // came inside a tick.
        const hub::PollScheduler::WaitWithTicks ticks(Scheduler);
        platform::Delay(kVersionFollowUpMs);
    }
    VersionFollowUpWaiting = false;
    // The map is emptied before sending, so a version frame handled after this point starts a wait
    // of its own.
    const std::map<std::uint8_t, std::uint8_t> followUps = std::exchange(VersionFollowUps, {});
    // When the program is closing, the collected requests are dropped.
    if (platform::Terminating())
        return;
    for (const auto &[address, which] : followUps)
        sendFrame('v', address, &which, 1);
}

void TFDebug::applyNewestCheck(hub::NewestCheck which, const hub::BoardVersionInfo &v)
{
    if (which == hub::NewestCheck::None)
        return;
    const bool wayBoard = which == hub::NewestCheck::WayBoard;
    const bool newest = hub::Needs().CheckNewestVersion(wayBoard ? QStringLiteral("WayBoard") : QStringLiteral("HelmBoard"),
                                                        v.Major(), v.Minor(), v.Patch());
    QLabel *img = wayBoard ? ImgNewWBFirmware : ImgNewHBFirmware;
    // HelmDirect uses flag 1, HelmRelayed flag 2, and the WayBoard check flag 3.
    const size_t flag = which == hub::NewestCheck::HelmDirect ? 1 : which == hub::NewestCheck::HelmRelayed ? 2 : 3;
    // The image is hidden by any later check that finds the newest version; once shown, it stays
    // visible until then.
    if (newest) {
        img->setVisible(false);
    } else if (UpdateOnceFlags[flag]) {
        img->setVisible(true);
        UpdateOnceFlags[flag] = false;
        askUpdate();
    }
}

void TFDebug::askUpdate()
{
    // The same flag guards the program-update question in ShowVersionInfo, so whichever question
    // comes first is the only one asked.
    if (!ShowUpdateInfoPending || !hub::Needs().ShowUpdateInfoTicked())
        return;
    // Cleared before the box: at most one question per run, also when frames
    // are handled while it is open.
    ShowUpdateInfoPending = false;
    // Asked by a version frame: said once its handler has returned.
    platform::ShowLater(this, QStringLiteral("update question"), [this] {
        // Only a Yes opens the version list; any other answer does nothing.
        if (platform::ShowMessage(this, tr_("Your Hovra is using an old firmware.\nThere is an update available !\n\nOpen version list ?"),
                                  tr_("INFORMATION"), platform::MsgIcon::Information, platform::MB_YESNO)
            == platform::IDYES)
            hub::Needs().ShowUpdateList();
    });
}
