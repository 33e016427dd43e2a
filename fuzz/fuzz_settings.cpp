// The parameter editor's readers of outside bytes: parameter files (".svp"),
// mixer files (".svm") and the HelmBoard's answers 'Q', 'N', 'S' and 'M'.
//
// Input: byte 0 picks the reader (0 parameter file, 1 mixer file, 2 'Q', 3 'N',
// 4 'S' and 'M'); the rest is the file or the payload.
//
// Checks: loading a parameter file touches neither the set number, the
// revision nor the board-only bytes, and what it loaded saves and loads back
// to the same bytes; a mixer file's values stay inside the edits' range and
// load back the same; the answers keep every edit in range and a 'Q' of a
// whole set lands in the buffer as it came; the set then converts into the
// controls and back.

#include "FuzzSupport.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../tests/support/ScriptedDialogs.h"
#include "settings/model/ParamEditorModel.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <cstring>

using settings::ParamEditorModel;

namespace {

fuzz::ScratchFile *g_file = nullptr;
platform::ScriptedDialogs *g_dialogs = nullptr;

// Building a model (its controls' names, the first showing's item lists) is
// most of what an input costs, and it is the same for every input: the models
// are built once and each input starts from a copy of their state.
struct Models {
    ParamEditorModel bare;    // as constructed
    ParamEditorModel shown;   // after the editor's first showing
    ParamEditorModel work;    // the input's
    ParamEditorModel other;   // the one that loads a file back
};
Models *g_models = nullptr;

// Every piece of a model's state, as `from` holds it.
void copyState(const ParamEditorModel &from, ParamEditorModel &to)
{
    to.ExpectedRevision = from.ExpectedRevision;
    to.ParamSetValid = from.ParamSetValid;
    to.ParamSetBuffer = from.ParamSetBuffer;
    to.MixerBuffer = from.MixerBuffer;
    to.SetWrittenFlag = from.SetWrittenFlag;
    to.MixerWrittenFlag = from.MixerWrittenFlag;
    to.SetReceivedFlag = from.SetReceivedFlag;
    to.MixerReceivedFlag = from.MixerReceivedFlag;
    to.StoredParamCrc = from.StoredParamCrc;
    to.FillingControls = from.FillingControls;
    to.FirstShow = from.FirstShow;
    to.ValueControls = from.ValueControls;
    to.ChannelCombos = from.ChannelCombos;
    to.CBReceiver = from.CBReceiver;
    to.CBCHOrientation = from.CBCHOrientation;
    to.SE_ParamSet2 = from.SE_ParamSet2;
    to.SE_ParamSet = from.SE_ParamSet;
    to.Checks = from.Checks;
    to.EName = from.EName;
    to.EMixerName = from.EMixerName;
    to.EMixerNameEasy = from.EMixerNameEasy;
    to.MixerEdits = from.MixerEdits;
    to.CDirection = from.CDirection;
    to.CCamDirection = from.CCamDirection;
    to.MixerPicture = from.MixerPicture;
}

// The input's model, as the editor has it once shown.
ParamEditorModel &shownModel()
{
    copyState(g_models->shown, g_models->work);
    return g_models->work;
}

// A model that only reads a file back.
ParamEditorModel &bareModel()
{
    copyState(g_models->bare, g_models->other);
    return g_models->other;
}

void checkEditsInRange(const ParamEditorModel &m)
{
    for (int v : m.MixerEdits)
        FUZZ_CHECK(v >= ParamEditorModel::kMixerEditMin && v <= ParamEditorModel::kMixerEditMax);
}

// Saving and loading back depends on what was loaded alone, and most inputs
// load what an earlier one did: what came back the same once is not written
// again. (A fresh process, as a finding is run again, checks every input.)
bool firstRoundTrip(const QByteArray &loaded)
{
    static QSet<QByteArray> seen;
    if (seen.size() >= 100000)
        seen.clear();
    if (seen.contains(loaded))
        return false;
    seen.insert(loaded);
    return true;
}

// Bytes a parameter file holds apart from the name.
bool sameFileValues(const settings::ParamSet &a, const settings::ParamSet &b)
{
    return std::memcmp(a.data() + 2, b.data() + 2, 136) == 0 && std::memcmp(a.data() + 163, b.data() + 163, 4) == 0;
}

void paramFile(const std::uint8_t *data, std::size_t size)
{
    ParamEditorModel &model = shownModel();
    model.ParamSetBuffer.fill(0xA5);
    const bool loaded = model.LoadParamFile(g_file->Write(data, size));
    const settings::ParamSet &b = model.ParamSetBuffer;
    // A file refused (no section of the layout in it, say) leaves the set.
    if (!loaded) {
        FUZZ_CHECK(std::all_of(b.begin(), b.end(), [](std::uint8_t v) { return v == 0xA5; }));
        return;
    }
    FUZZ_CHECK(b[0] == 0xA5 && b[1] == 0xA5);
    for (int i = 138; i < 163; ++i)
        FUZZ_CHECK(b[std::size_t(i)] == 0xA5);
    FUZZ_CHECK(std::memchr(b.data() + 167, 0, 12) != nullptr);

    if (firstRoundTrip('p' + QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())))) {
        const QString copy = g_file->Sibling(QStringLiteral("copy.svp"));
        QFile::remove(copy);
        FUZZ_CHECK(model.SaveParamFile(copy));
        ParamEditorModel &other = bareModel();
        other.LoadParamFile(copy);
        FUZZ_CHECK(sameFileValues(other.ParamSetBuffer, b));
    }

    model.ShowParamsInControls();
    model.StoreParamsFromControls();
    FUZZ_CHECK(b[178] == 0);
}

void mixerFile(const std::uint8_t *data, std::size_t size)
{
    ParamEditorModel &model = shownModel();
    if (!model.LoadMixerFile(g_file->Write(data, size)))
        return;
    checkEditsInRange(model);
    QByteArray loaded = 'm' + model.EMixerName.toUtf8() + '\0';
    for (int v : model.MixerEdits)
        loaded += char(v);
    if (!firstRoundTrip(loaded))
        return;
    const QString copy = g_file->Sibling(QStringLiteral("copy.svm"));
    QFile::remove(copy);
    FUZZ_CHECK(model.SaveMixerFile(copy));
    ParamEditorModel &other = bareModel();
    FUZZ_CHECK(other.LoadMixerFile(copy));
    FUZZ_CHECK(other.MixerEdits == model.MixerEdits);
}

void answers(int kind, const std::uint8_t *data, std::size_t size)
{
    ParamEditorModel &model = shownModel();
    const boardlink::FramePayload p{data, int(size)};
    switch (kind) {
    case 2:
        model.OnParamSetAccepted(p);
        if (size >= settings::ParamSetBytes) {
            FUZZ_CHECK(std::memcmp(model.ParamSetBuffer.data(), data, settings::ParamSetBytes) == 0);
            FUZZ_CHECK(model.ParamSetValid == 1 && model.SetReceivedFlag == 1);
        }
        break;
    case 3:
        model.OnMixerReceived(p);
        FUZZ_CHECK(model.MixerBuffer[12] == 0);
        break;
    default:
        model.OnParamSetWritten(p);
        model.OnMixerWritten(p);
        FUZZ_CHECK(model.SetWrittenFlag == (size >= 1 && data[0] != 0));
        FUZZ_CHECK(model.MixerWrittenFlag == (size >= 1 && data[0] == 1));
        break;
    }
    checkEditsInRange(model);
    model.StoreParamsFromControls();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The waits need an event loop; they take no time here.
    static int appArgc = 1;
    static char appName[] = "fuzz_settings";
    static char *appArgv[] = {appName, nullptr};
    new QCoreApplication(appArgc, appArgv);
    platform::SetDelayScale(0);
    g_dialogs = new platform::ScriptedDialogs;
    platform::SetDialogProvider(g_dialogs);
    g_file = new fuzz::ScratchFile(QStringLiteral("input"));
    g_models = new Models;
    g_models->shown.FillShowLists();
    g_models->shown.BuildFirstShowLists();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    g_dialogs->messages.clear();
    const int kind = data[0] % 5;
    switch (kind) {
    case 0: paramFile(data + 1, size - 1); break;
    case 1: mixerFile(data + 1, size - 1); break;
    default: answers(kind, data + 1, size - 1); break;
    }
    return 0;
}
