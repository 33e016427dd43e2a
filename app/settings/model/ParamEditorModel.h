#pragma once

#include "EditorControls.h"
#include "ParamRecords.h"

#include "link/protocol/FrameSubscriptions.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace platform {
class TIniFile;
}

namespace settings {

// What the model asks of the editor window. Every row may be empty (no
// window: nothing happens).
struct EditorView {
    std::function<QWidget *()> MessageOwner;
    std::function<void(const QString &)> SetCaption;
    std::function<void()> Repaint;
    std::function<void(bool on)> SetWriteButtonEnabled;
    std::function<void()> StartNoDataTimer;         // the editor's one-second timer after a read
    std::function<void()> ShowSettingPages;         // a set was accepted: pages usable, LED rows refreshed
    std::function<void()> AfterRevisionWarning;     // a set of another revision: pages hidden, window in front
    std::function<void()> CheckParamConsistency;    // corrections before a set leaves the window
    std::function<void()> RefreshDependentDisplays; // after a set was shown: LED rows, labels, dependent controls, Easy Setup
    std::function<void()> AfterParamFileLoad;       // dependent controls and the Easy Setup page once more
    std::function<void()> CheckMixerSums;
    std::function<void()> MixerPictureChanged;      // MixerPicture was loaded or cleared
    std::function<void()> Beep;
    // A check box or radio button changed state by code; its click handler
    // runs as it would for a click (guarded by FillingControls).
    std::function<void(const CheckControl &)> CheckSetFromCode;
};

// Controls set by code while it lives run no click rule: a set being shown,
// or a page showing its dependent controls, moves no state of its own.
class RulesSilenced {
public:
    explicit RulesSilenced(std::uint8_t &filling) : m_filling(filling), m_was(filling) { m_filling = 1; }
    ~RulesSilenced() { m_filling = m_was; }
    RulesSilenced(const RulesSilenced &) = delete;
    RulesSilenced &operator=(const RulesSilenced &) = delete;

private:
    std::uint8_t &m_filling;
    std::uint8_t m_was;
};

// One bounded exchange: up to `tries` requests, each followed by a wait and up
// to `polls` looks at the answer flag with a wait before each further look.
// The values a set byte may take from a parameter file: from `min` to
// `listEnd`, and from `potiFrom` to `max` when `max` lies beyond `listEnd`
// (a list's poti entries, or the "none" a channel list writes). A channel or
// list entry names one of its list; any other byte takes 0..255.
struct ByteField {
    int min;
    int max;
    int listEnd;
    int potiFrom;
};
constexpr int kFirstPotiByte = 248;
constexpr int kReceiverTypes = 10;
ByteField FileFieldOf(int byte);

struct ExchangeTiming {
    int tries;
    int waitAfterSendMs;   // 0: the flag is looked at right after the send
    int polls;
    int pollWaitMs;
};

// The HelmBoard's parameter editor without its window: the records, the
// answer flags, the state of every control the conversions touch, the
// exchange with the board and the parameter and mixer files.
class ParamEditorModel {
public:
    // Attached to `link`, or to the program's link (Needs().Link()) when null.
    explicit ParamEditorModel(boardlink::FrameLink *link = nullptr);
    // Attached to no link until AttachLink: the start keeps one for the
    // editor it builds on first use, which hears the board from then on.
    struct NoLink {};
    explicit ParamEditorModel(NoLink);
    ~ParamEditorModel();
    ParamEditorModel(const ParamEditorModel &) = delete;
    ParamEditorModel &operator=(const ParamEditorModel &) = delete;

    // Sends through `link` and subscribes to its 'Q', 'N', 'S' and 'M'; the
    // subscriptions go when the model goes or another link is attached.
    void AttachLink(boardlink::FrameLink *link);
    boardlink::FrameLink *Link() const { return m_handlers.Link(); }

    EditorView View;

    // Records and state.
    // The editor window is shown: the hub's poll asks for the live channels meanwhile.
    bool WindowShown = false;
    std::uint8_t ExpectedRevision = ParamSetRevision;
    std::uint8_t ParamSetValid = 0;
    ParamSet ParamSetBuffer{};
    MixerTable MixerBuffer{};
    std::uint8_t SetWrittenFlag = 0;
    std::uint8_t MixerWrittenFlag = 0;
    std::uint8_t SetReceivedFlag = 0;
    std::uint8_t MixerReceivedFlag = 0;
    // A set's handler waits for the mixer; a set that comes meanwhile is
    // taken over without a wait of its own.
    bool MixerAwaited = false;
    std::uint16_t StoredParamCrc = 0;
    std::uint8_t FillingControls = 0;
    bool FirstShow = true;
    // A set arrived from the board or a parameter file was loaded since the
    // window was shown: only then does Write send anything, so the board
    // never gets the empty controls of an editor that has nothing to write.
    bool SetToWrite = false;
    void SetSetToWrite(bool on);

    // Controls.
    std::array<ComboControl, kValueCount> ValueControls;
    std::array<ComboControl, kChannelCount> ChannelCombos;
    ComboControl CBReceiver;
    ComboControl CBCHOrientation;
    ComboControl SE_ParamSet2;       // "1".."5", "ALL"
    int SE_ParamSet = 1;             // the number of the set shown
    std::vector<CheckControl> Checks;
    QString EName;
    QString EMixerName;
    QString EMixerNameEasy;
    static constexpr int kMixerEditCount = 64;
    static constexpr int kMixerEditMin = -125;
    static constexpr int kMixerEditMax = 125;
    std::array<int, kMixerEditCount> MixerEdits{};   // index 4 * (motor - 1) + column
    int CDirection = 0;                              // dials, in degrees
    int CCamDirection = 0;
    // The picture of ImageMixer, ImageMixer2 and ImageMixerEasy; null: cleared.
    QImage MixerPicture;

    CheckControl &Check(const QString &name);
    const CheckControl &Check(const QString &name) const;
    ComboControl &Value(const char *name);

    // Item lists: those built at every showing and those of the first one.
    void FillShowLists();
    void BuildFirstShowLists();

    // Conversions between ParamSetBuffer and the controls.
    // False when a control held no number: one message named the first such
    // control, its byte kept what it held.
    bool StoreParamsFromControls();
    void ShowParamsInControls();
    std::uint16_t ParamSetCrc() const { return settings::ParamSetCrc(ParamSetBuffer); }

    // Exchange with the HelmBoard.
    void RequestParamSet(std::uint8_t code);
    void SV_ReadParamClick();
    void SV_WriteParamClick();
    // The set box as the pilot left it: the item chosen, or typed ("3",
    // "all"), -1 for nothing, none for a text that names no set.
    std::optional<int> ChosenSetItem() const;
    bool SendParamSet(std::uint8_t set);
    // A 'Q' from the HelmBoard: taken over when of our revision, refused with
    // the warning otherwise.
    void OnParamSetRead(boardlink::FramePayload payload);
    void OnParamSetAccepted(boardlink::FramePayload payload);   // a 'Q' of our revision
    void OnParamSetReceived(boardlink::FramePayload payload);
    void OnMixerReceived(boardlink::FramePayload payload);
    void OnParamSetWritten(boardlink::FramePayload payload);
    void OnMixerWritten(boardlink::FramePayload payload);

    // Parameter files.
    void BParamLoadClick();
    void BParamSaveClick();
    bool LoadParamFile(const QString &path);   // into ParamSetBuffer only; false: refused, nothing changed
    bool SaveParamFile(const QString &path, QString *why = nullptr);   // from ParamSetBuffer

    // Mixer files and the mixer picture.
    void BloadMixerClick();
    void BsaveMixerClick();
    bool LoadMixerFile(const QString &path);   // false: refused, nothing changed
    bool SaveMixerFile(const QString &path, QString *why = nullptr);
    // The picture file for a mixer name; empty when the name names none.
    static QString MixerPicturePath(const QString &mixerName);
    void ShowMixerPicture();

    // Waits and tries.
    static constexpr int kBoard = 1;                                   // the HelmBoard's address
    static constexpr ExchangeTiming kReadSetTiming{10, 200, 5, 200};   // 'q': at most 12 s
    static constexpr ExchangeTiming kReadMixerTiming{10, 100, 5, 100}; // 'n': at most 6 s
    static constexpr ExchangeTiming kWriteMixerTiming{5, 0, 5, 100};   // 'm': at most 2.5 s
    static constexpr ExchangeTiming kWriteSetTiming{15, 200, 5, 100};  // 's': at most 10.5 s
    static constexpr int kReadPauseMs = 100;       // before a read and before the poll timer returns
    static constexpr int kWritePauseMs = 150;      // after the poll timer stopped for a write
    static constexpr int kSendSetPauseMs = 100;    // before the first 's' of a set
    static constexpr std::uint8_t kDefaultReadSet = 3;                 // "ALL" or nothing chosen
    static constexpr std::array<std::uint8_t, 5> kWriteAllOrder{1, 2, 4, 5, 3};
    static constexpr int kMixerFileVersion = 1;
    // The largest mixer file read: the program writes about 1.3 KB (a name
    // and 64 short values); room beside that for a line of the longest a
    // file may hold, which is then refused for its length.
    static constexpr qint64 kMaxMixerFileBytes = 128 * 1024;

    // One bounded exchange: true when `flag` was set in the end.
    static bool Exchange(const ExchangeTiming &timing, const std::function<void()> &send, const std::uint8_t &flag);

private:
    void subscribeToLink();
    void send(char letter, const std::uint8_t *payload, unsigned length);
    void setChecked(CheckControl &c, bool on);
    void setChecked(const QString &name, bool on) { setChecked(Check(name), on); }
    void setCaption(const QString &text);
    QWidget *messageOwner() const;
    void errorMessage(const QString &text);
    // A file the reader refused says so; true when it did.
    bool refusedFile(const platform::TIniFile &ini);
    // A message from an answer handler: one at a time, since a modal box lets
    // further frames in.
    void handlerErrorMessage(const QString &text);
    bool storeValue(int index, bool report);   // false: the text was no number, the byte kept
    void showValue(int index);
    void buildMixerFromControls();

    boardlink::FrameSubscriptions m_handlers;
    // The boxes a frame's handler asked for are shown while this lives.
    QObject m_boxContext;
    // During a write: whether its one error message was shown already.
    bool m_writing = false;
    bool m_writeMessageShown = false;
    CheckControl m_noCheck;
};

} // namespace settings
