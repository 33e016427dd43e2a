// The parameter editor: what showing one parameter set in the window costs
// (ShowParamsInControls with every dependent control and label), against the
// goal of half a poll tick (25 ms). Beside it, the floor: the same number of
// combo boxes and check boxes on a shown window set directly from code.
//
//   editor_bench [benchmark flags]     (QT_QPA_PLATFORM=offscreen when empty)
#include "BenchSummary.h"

#include "settings/model/SettingsNeeds.h"
#include "settings/windows/USV_Config.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/widgets/SetFromCode.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr double kGoalMs = 25.0;

settings::ParamSet sampleSet(const settings::ParamEditorModel &m, quint32 seed)
{
    QRandomGenerator rng(seed);
    settings::ParamSet s{};
    for (auto &b : s)
        b = std::uint8_t(rng.bounded(200));
    for (int j = 0; j < 4; ++j)
        s[std::size_t(2 + j)] = std::uint8_t(rng.bounded(1, 17));
    for (int i = 0; i < settings::kValueCount; ++i)
        if (m.ValueControls[std::size_t(i)].Kind == settings::ValueKind::List)
            s[std::size_t(15 + i)] = std::uint8_t(rng.bounded(int(m.ValueControls[std::size_t(i)].Items.size())));
    s[40] = std::uint8_t(rng.bounded(10));
    return s;
}

void BM_ShowParamsInControls(benchmark::State &state)
{
    platform::ScopedScriptedDialogs dialogs;
    platform::SetDelayScale(0.01);
    TFSV_Config w;
    w.show();
    const settings::ParamSet sets[2] = {sampleSet(w.Model, 1), sampleSet(w.Model, 2)};
    int n = 0;
    for (auto _ : state) {
        w.Model.ParamSetBuffer = sets[n++ & 1];
        w.Model.ShowParamsInControls();
    }
    platform::SetDelayScale(1.0);
}
BENCHMARK(BM_ShowParamsInControls)->Unit(benchmark::kMillisecond)->Iterations(200);

// The floor: 147 combo boxes (value fields, channel combos, receiver lists)
// and 45 check boxes on one shown window, each given a new state from code.
void BM_Floor_PlainWidgets(benchmark::State &state)
{
    QWidget window;
    auto *grid = new QGridLayout(&window);
    std::vector<QComboBox *> combos;
    std::vector<QCheckBox *> checks;
    for (int i = 0; i < 147; ++i) {
        auto *c = new QComboBox(&window);
        c->setEditable(i % 3 != 0);
        for (int k = 0; k < 8; ++k)
            c->addItem(QString("Poti%1").arg(k + 1));
        combos.push_back(c);
        grid->addWidget(c, i % 30, i / 30);
    }
    for (int i = 0; i < 45; ++i) {
        checks.push_back(new QCheckBox(QString("Option %1").arg(i), &window));
        grid->addWidget(checks.back(), i % 30, 6 + i / 30);
    }
    window.show();
    int n = 0;
    for (auto _ : state) {
        ++n;
        for (std::size_t i = 0; i < combos.size(); ++i) {
            if (combos[i]->isEditable())
                platform::SetComboText(combos[i], QString::number((n + int(i)) % 248));
            else
                platform::SetComboIndex(combos[i], (n + int(i)) % 8);
        }
        for (std::size_t i = 0; i < checks.size(); ++i)
            platform::SetChecked(checks[i], ((n + int(i)) & 1) != 0);
    }
}
BENCHMARK(BM_Floor_PlainWidgets)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto *editor = reporter.Find("BM_ShowParamsInControls/iterations:200");
    const auto *floor = reporter.Find("BM_Floor_PlainWidgets/iterations:200");
    if (!editor || !floor) {
        std::printf("summary: not every editor benchmark ran\n");
        return 0;
    }
    const double ms = editor->seconds * 1e3;
    std::printf("ShowParamsInControls on the editor window: %.3f ms (%.2f of the %.0f ms goal); "
                "floor (147 combos + 45 check boxes set from code) %.3f ms; ratio editor/floor %.2f\n",
                ms, ms / kGoalMs, kGoalMs, floor->seconds * 1e3, editor->seconds / floor->seconds);
    return 0;
}
