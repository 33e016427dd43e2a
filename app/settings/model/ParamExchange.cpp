// Reading and writing parameter sets and the mixer over the frame link.
#include "ParamEditorModel.h"

#include "SettingsNeeds.h"

#include "platform/Cp1252.h"
#include "platform/Delay.h"

#include <algorithm>
#include <cstring>

namespace settings {
namespace {

// Switches the hub's poll timer through the settings needs; every exchange below turns it off
// before its first send and back on when it ends.
void setHubPollTimer(bool on)
{
    Needs().SetHubPollTimer(on);
}

QString timeoutText() { return Tr("Communication timeout!"); }

} // namespace

void ParamEditorModel::AttachLink(boardlink::FrameLink *link)
{
    // The handlers take the link before subscribing, so the subscriptions below are made on the
    // link just attached.
    m_handlers.Attach(link);
    subscribeToLink();
}

void ParamEditorModel::subscribeToLink()
{
    using boardlink::FramePayload;
    using boardlink::Sender;
    // Parameter sets and mixer answers are taken only from the sender named, while the 'S' answer
    // to a set write is taken from any sender.
    m_handlers.Subscribe({'Q', Sender::HelmBoard}, [this](FramePayload p) { OnParamSetRead(p); });
    m_handlers.Subscribe({'N', Sender::OtherBoard}, [this](FramePayload p) { OnMixerReceived(p); });
    m_handlers.Subscribe({'S'}, [this](FramePayload p) { OnParamSetWritten(p); });
    m_handlers.Subscribe({'M', Sender::OtherBoard}, [this](FramePayload p) { OnMixerWritten(p); });
}

void ParamEditorModel::OnParamSetRead(boardlink::FramePayload p)
{
    // Byte 1 holds the revision, so shorter answers are dropped without a warning.
    if (p.size < 2)
        return;
    if (p[1] == ExpectedRevision) {
        OnParamSetAccepted(p);
        return;
    }
    // A set of another revision is not taken over, and a board that speaks
    // another revision gets nothing written.
    ParamSetValid = 0;
    // Turning writing off here keeps a set of the wrong revision from being sent back over the
    // board's own.
    SetSetToWrite(false);
    // A false result means a revision warning is already showing, so the follow-up view action is
    // skipped as well.
    if (!Needs().WarnIncompatibleRevision(p[1], ExpectedRevision))
        return; // a warning is open already
    if (View.AfterRevisionWarning)
        View.AfterRevisionWarning();
}

void ParamEditorModel::send(char letter, const std::uint8_t *payload, unsigned length)
{
    // Without a link nothing is sent, and the exchange that called this runs out its tries and
    // reports a timeout.
    if (boardlink::FrameLink *link = Link())
        link->SendFrame(letter, kBoard, length, payload);
}

// Runs up to timing.tries rounds of send, optional wait and polls, returning the flag's final
// state. The flag is a reference because the handlers set it while ProcessMessages runs. For
// example, 3 tries of 10 polls at 50 ms send at most three frames and poll for at most 1.5 s
// besides the waits.
bool ParamEditorModel::Exchange(const ExchangeTiming &timing, const std::function<void()> &send,
                                const std::uint8_t &flag)
{
    // The flag is looked at only at these points. An answer that comes during
    // the polls ends them, and the next try still sends once more before it
    // sees the flag; the board's repeated answer is dropped by its handler.
    for (int t = 0; t < timing.tries; ++t) {
        send();
        if (timing.waitAfterSendMs > 0)
            platform::Delay(timing.waitAfterSendMs);
        if (flag)
            break;
        for (int p = 0; p < timing.polls; ++p) {
            if (flag)
                break;
            platform::Delay(timing.pollWaitMs);
            // Only here, and during whatever work platform::Delay does, can a handler run and set
            // the flag.
            platform::ProcessMessages();
        }
    }
    return flag != 0;
}

// ---- Reading -----------------------------------------------------------------

void ParamEditorModel::RequestParamSet(std::uint8_t code)
{
    // StartWait and StopWait are paired on this one path, and the poll timer is off while the
    // request runs.
    platform::StartWait();
    setHubPollTimer(false);
    platform::Delay(kReadPauseMs);
    // Cleared before sending, because OnParamSetReceived ignores a set whenever this flag is
    // already set.
    SetReceivedFlag = 0;
    Exchange(kReadSetTiming, [this, code] { send('q', &code, 1); }, SetReceivedFlag);
    if (!SetReceivedFlag)
        errorMessage(timeoutText());
    platform::StopWait();
    if (View.StartNoDataTimer)
        View.StartNoDataTimer();
    platform::Delay(kReadPauseMs);
    setHubPollTimer(true);
}

std::optional<int> ParamEditorModel::ChosenSetItem() const
{
    // A selected list entry wins over the typed text.
    if (SE_ParamSet2.ItemIndex >= 0)
        return SE_ParamSet2.ItemIndex;
    const QString typed = SE_ParamSet2.Text.trimmed();
    if (typed.isEmpty())
        return -1;
    for (int i = 0; i < SE_ParamSet2.Items.size(); ++i)
        if (typed.compare(SE_ParamSet2.Items[i], Qt::CaseInsensitive) == 0)
            return i;
    // Text that matches no entry gives nullopt, which lets the write refuse it instead of treating
    // it like -1.
    return std::nullopt;
}

void ParamEditorModel::SV_ReadParamClick()
{
    const int item = ChosenSetItem().value_or(-1);
    // Entries 0 to 4 read sets 1 to 5; entry 2 requests set 3, and anything else requests
    // kDefaultReadSet.
    RequestParamSet(item >= 0 && item <= 4 ? std::uint8_t(item + 1) : kDefaultReadSet);
}

void ParamEditorModel::OnParamSetAccepted(boardlink::FramePayload p)
{
    if (p.size < ParamSetBytes)
        return;
    // SE_ParamSet is clamped, so a set number of 0 shows as 1, while the list gets the raw number
    // minus one.
    SE_ParamSet = std::clamp(int(p[setbyte::SetNumber]), 1, 5);
    SE_ParamSet2.Select(p[setbyte::SetNumber] - 1);
    OnParamSetReceived(p);
    if (View.ShowSettingPages)
        View.ShowSettingPages();
}

void ParamEditorModel::OnParamSetReceived(boardlink::FramePayload p)
{
    if (p.size < ParamSetBytes)
        return;
    ParamSetValid = 1;
    // One set per request: a repeated answer only marks the set valid.
    if (SetReceivedFlag)
        return;
    std::memcpy(ParamSetBuffer.data(), p.data, ParamSetBytes);
    ShowParamsInControls();
    StoredParamCrc = ParamSetCrc();
    SetSetToWrite(true);
    // Exchange pumps messages, so a 'Q' arriving during the mixer read re-enters here;
    // MixerAwaited stops it from starting a second mixer exchange.
    if (MixerAwaited)
        return;

    MixerReceivedFlag = 0;
    MixerAwaited = true;
    // The mixer is requested from inside the set's handler, so the outer read in RequestParamSet
    // keeps polling until this returns.
    Exchange(kReadMixerTiming, [this] { send('n', nullptr, 0); }, MixerReceivedFlag);
    MixerAwaited = false;
    if (!MixerReceivedFlag)
        handlerErrorMessage(timeoutText());
    // Set even after a mixer timeout: this is what ends the outer set read, and that timeout is
    // reported here, not as a set timeout.
    SetReceivedFlag = 1;
}

void ParamEditorModel::OnMixerReceived(boardlink::FramePayload p)
{
    // The revision is checked before the length, so an empty answer is reported as incompatible.
    if (p.size < 1 || p[mixbyte::Revision] != MixerRevision) {
        handlerErrorMessage(Tr("Read Error - Mixer data incompatible !"));
        return;
    }
    // A short but compatible table is dropped silently, and MixerReceivedFlag stays 0, so the
    // exchange retries.
    if (p.size < MixerTableBytes)
        return;
    MixerReceivedFlag = 1;
    std::memcpy(MixerBuffer.data(), p.data, MixerTableBytes);
    // Forces the terminator after the 11 name bytes, so strlen below stops inside the table.
    MixerBuffer[mixbyte::Name + mixbyte::NameChars] = 0;

    const char *name = reinterpret_cast<const char *>(MixerBuffer.data() + mixbyte::Name);
    EMixerName = platform::FromCp1252(QByteArrayView(name, qsizetype(std::strlen(name))));
    EMixerNameEasy = EMixerName;

    for (int i = 0; i < kMixerEditCount; ++i) {
        // Motor bytes are signed: 0xF6 reads as -10 before clamping to the edit range.
        const int v = static_cast<std::int8_t>(MixerBuffer[std::size_t(mixbyte::Motors + i)]);
        MixerEdits[std::size_t(i)] = std::clamp(v, kMixerEditMin, kMixerEditMax);
    }
    ShowMixerPicture();
    if (View.CheckMixerSums)
        View.CheckMixerSums();
}

// ---- Writing -----------------------------------------------------------------

void ParamEditorModel::buildMixerFromControls()
{
    // The revision byte stays as the last mixer received or loaded left it.
    const QByteArray name = platform::ToCp1252(QStringView(EMixerName).left(mixbyte::NameChars));
    // The name is cut to 11 characters and padded with zeros, so bytes of a longer earlier name do
    // not remain.
    for (int i = 0; i < mixbyte::NameChars; ++i)
        MixerBuffer[std::size_t(mixbyte::Name + i)] = i < name.size() ? std::uint8_t(name[i]) : 0;
    MixerBuffer[mixbyte::Name + mixbyte::NameChars] = 0;
    for (int i = 0; i < kMixerEditCount; ++i)
        MixerBuffer[std::size_t(mixbyte::Motors + i)] = std::uint8_t(std::int8_t(MixerEdits[std::size_t(i)]));
}

void ParamEditorModel::SV_WriteParamClick()
{
    // m_writing blocks a second write started from a click handled while this one pumps messages.
    if (!SetToWrite || m_writing)
        return;
    // A typed set that is none of the board's never counts as "nothing
    // chosen": that would write the shown set over all five.
    const std::optional<int> chosen = ChosenSetItem();
    if (!chosen) {
        errorMessage(Tr("There is no parameter set \"%1\": choose 1 to 5 or ALL.").arg(SE_ParamSet2.Text.trimmed()));
        return;
    }
    if (View.CheckParamConsistency)
        View.CheckParamConsistency();
    // A control without a number sends nothing: its byte would not be what
    // the field shows.
    if (!StoreParamsFromControls())
        return;

    auto enableButton = [this](bool on) {
        if (View.SetWriteButtonEnabled)
            View.SetWriteButtonEnabled(on);
    };
    m_writing = true;
    m_writeMessageShown = false;
    // The destructor clears m_writing on each return below, including the early ones.
    struct EndOfWrite {
        bool &writing;
        ~EndOfWrite() { writing = false; }
    } endOfWrite{m_writing};
    enableButton(false);
    platform::StartWait();
    setHubPollTimer(false);
    platform::Delay(kWritePauseMs);
    setCaption(Tr("Transfering mixer data..."));
    platform::ProcessMessages();

    buildMixerFromControls();
    // The mixer goes first; if it is not confirmed, no set is sent and the wait, poll timer and
    // button are restored.
    MixerWrittenFlag = 0;
    Exchange(kWriteMixerTiming, [this] { send('m', MixerBuffer.data(), MixerTableBytes); }, MixerWrittenFlag);
    if (!MixerWrittenFlag) {
        errorMessage(timeoutText());
        platform::StopWait();
        setHubPollTimer(true);
        enableButton(SetToWrite);
        return;
    }

    bool written = false;
    const int item = *chosen;
    if (item >= 0 && item <= 4) {
        written = SendParamSet(std::uint8_t(item + 1));
    } else {
        // Sets are written in kWriteAllOrder and the loop stops at the first unconfirmed set, so
        // later sets stay unwritten.
        for (std::uint8_t set : kWriteAllOrder) {
            written = SendParamSet(set);
            if (!written)
                break;
        }
    }
    if (!written)
        errorMessage(timeoutText());
    setHubPollTimer(true);
    enableButton(SetToWrite);
    platform::StopWait();
    // After a failed write the window still reports unwritten changes.
    if (written)
        StoredParamCrc = ParamSetCrc();
}

bool ParamEditorModel::SendParamSet(std::uint8_t set)
{
    setCaption(Tr("Transfering setting...") + QString::number(set));
    if (View.Repaint)
        View.Repaint();
    platform::ProcessMessages();
    // The set number and revision are stamped into the shared buffer and remain there after the
    // send.
    ParamSetBuffer[setbyte::SetNumber] = set;
    ParamSetBuffer[setbyte::Revision] = ExpectedRevision;
    SetWrittenFlag = 0;
    platform::Delay(kSendSetPauseMs);
    Exchange(kWriteSetTiming, [this] { send('s', ParamSetBuffer.data(), ParamSetBytes); }, SetWrittenFlag);
    return SetWrittenFlag != 0;
}

void ParamEditorModel::OnParamSetWritten(boardlink::FramePayload p)
{
    // A zero result is ignored rather than reported, so the write retries and then times out.
    if (p.size < 1 || p[0] == 0)
        return;
    setCaption(Tr("Setting successful written."));
    platform::ProcessMessages();
    SetWrittenFlag = 1;
}

void ParamEditorModel::OnMixerWritten(boardlink::FramePayload p)
{
    // Only a result of 1 confirms the write. Any other answer shows an error but leaves the flag
    // at 0, so the exchange keeps retrying.
    if (p.size >= 1 && p[0] == 1) {
        platform::ProcessMessages();
        MixerWrittenFlag = 1;
        return;
    }
    handlerErrorMessage(Tr("Write Error ! (Incompatible?)"));
}

} // namespace settings
