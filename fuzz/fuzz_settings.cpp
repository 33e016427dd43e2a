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
#include "settings/model/ParamEditorModel.h"

#include <QCoreApplication>

#include <cstring>

using settings::ParamEditorModel;

namespace {

fuzz::ScratchFile *g_file = nullptr;
platform::ScriptedDialogs *g_dialogs = nullptr;

ParamEditorModel &freshModel(std::unique_ptr<ParamEditorModel> &m)
{
    m = std::make_unique<ParamEditorModel>();
    m->FillShowLists();
    m->BuildFirstShowLists();
    return *m;
}

void checkEditsInRange(const ParamEditorModel &m)
{
    for (int v : m.MixerEdits)
        FUZZ_CHECK(v >= ParamEditorModel::kMixerEditMin && v <= ParamEditorModel::kMixerEditMax);
}

// Bytes a parameter file holds apart from the name.
bool sameFileValues(const settings::ParamSet &a, const settings::ParamSet &b)
{
    return std::memcmp(a.data() + 2, b.data() + 2, 136) == 0 && std::memcmp(a.data() + 163, b.data() + 163, 4) == 0;
}

void paramFile(const std::uint8_t *data, std::size_t size)
{
    std::unique_ptr<ParamEditorModel> m, again;
    ParamEditorModel &model = freshModel(m);
    model.ParamSetBuffer.fill(0xA5);
    model.LoadParamFile(g_file->Write(data, size));
    const settings::ParamSet &b = model.ParamSetBuffer;
    FUZZ_CHECK(b[0] == 0xA5 && b[1] == 0xA5);
    for (int i = 138; i < 163; ++i)
        FUZZ_CHECK(b[std::size_t(i)] == 0xA5);
    FUZZ_CHECK(std::memchr(b.data() + 167, 0, 12) != nullptr);

    const QString copy = g_file->Sibling(QStringLiteral("copy.svp"));
    QFile::remove(copy);
    FUZZ_CHECK(model.SaveParamFile(copy));
    ParamEditorModel &other = freshModel(again);
    other.LoadParamFile(copy);
    FUZZ_CHECK(sameFileValues(other.ParamSetBuffer, b));

    model.ShowParamsInControls();
    model.StoreParamsFromControls();
    FUZZ_CHECK(b[178] == 0);
}

void mixerFile(const std::uint8_t *data, std::size_t size)
{
    std::unique_ptr<ParamEditorModel> m, again;
    ParamEditorModel &model = freshModel(m);
    if (!model.LoadMixerFile(g_file->Write(data, size)))
        return;
    checkEditsInRange(model);
    const QString copy = g_file->Sibling(QStringLiteral("copy.svm"));
    QFile::remove(copy);
    FUZZ_CHECK(model.SaveMixerFile(copy));
    ParamEditorModel &other = freshModel(again);
    FUZZ_CHECK(other.LoadMixerFile(copy));
    FUZZ_CHECK(other.MixerEdits == model.MixerEdits);
}

void answers(int kind, const std::uint8_t *data, std::size_t size)
{
    std::unique_ptr<ParamEditorModel> m;
    ParamEditorModel &model = freshModel(m);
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
