#pragma once

// Every refusal on a path that saves or keeps what the pilot made, with the
// way out that keeps it. A test walks the table on the whole program: each
// refusal is met as the pilot meets it, says why, leaves the data where it
// was, and the way out then brings it into a file.
#include "hub/windows/UDebug.h"
#include "link/windows/UMain.h"
#include "missions/model/MissionFiles.h"
#include "missions/windows/UWaypointList.h"
#include "settings/model/ValueTable.h"
#include "settings/model/ParamEditorModel.h"
#include "startup/Startup.h"

#include "../settings/SettingsFixture.h"
#include "ScriptedDialogs.h"
#include "WaitUntil.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <functional>
#include <vector>

namespace testsupport {

// What a row works with: the scripted boxes and dialogs, and a folder of its own.
struct RefusalContext {
    platform::ScriptedDialogs &dialogs;
    QDir files;
    QString file(const char *name) const { return files.filePath(QLatin1String(name)); }
    void blockWith(const char *name) const { files.mkpath(QLatin1String(name)); }   // a folder where the file would go
};

struct SaveRefusal {
    const char *path;      // what is saved or kept
    const char *refusal;   // what refuses it
    const char *wayOut;    // how the pilot keeps the data
    const char *says;      // a piece of what the refusal shows
    std::function<void(RefusalContext &)> refuse;       // met as the pilot meets it
    std::function<bool(RefusalContext &)> dataKept;     // the data is where it was
    std::function<bool(RefusalContext &)> takeWayOut;   // and reaches a file this way
};

inline bool HoldsTwoPoints(const QString &wpl)
{
    const missions::WplContent c = missions::ReadWpl(wpl);
    return c.status == missions::WplContent::Ok && c.points.size() == 2u;
}

// The parameter editor's model holding a set, as after a read: the files
// are its (the window, built, reads a set from the board first).
inline settings::ParamEditorModel &Editor()
{
    static settings::ParamEditorModel model;
    static const bool ready = [] {
        // Its lists as the editor's first showing builds them.
        model.FillShowLists();
        model.BuildFirstShowLists();
        model.ParamSetBuffer = settingstest::validSet(model, 7);
        model.ShowParamsInControls();
        return true;
    }();
    (void)ready;
    return model;
}

// Its Save buttons.
inline void ClickSave(void (settings::ParamEditorModel::*save)(), RefusalContext &c, const QString &name)
{
    c.dialogs.saveNames = {name};
    (Editor().*save)();
}

// The rows; the program is started, its mission list holds two points no
// file has, and the scope a recording of two samples.
inline std::vector<SaveRefusal> SaveRefusals()
{
    using missions::ColLatitude;
    auto list = [] { return startup::Built(FWaypointList); };
    auto saveMission = [list](RefusalContext &c, const char *name) {
        c.dialogs.saveNames = {c.file(name)};
        list()->SaveToFile1->trigger();
    };
    auto exportMission = [list](RefusalContext &c, const char *name) {
        c.dialogs.saveNames = {c.file(name)};
        list()->Export1->trigger();
    };
    auto foreignCell = [list] { list()->SetCell(2, ColLatitude, QString::fromUtf8("север")); };
    auto mendedCell = [list] { list()->SetCell(2, ColLatitude, QStringLiteral("48.26")); };
    auto cellShown = [list] {
        return list()->WPList->currentIndex() == list()->WPList->model()->index(1, ColLatitude);
    };
    auto pointsKept = [list] { return list()->PointCount() == 2; };
    auto exportScope = [](RefusalContext &c, const char *name) {
        c.dialogs.saveNames = {c.file(name)};
        c.dialogs.answers = {platform::IDNO};   // all series
        const std::size_t before = c.dialogs.messages.size();
        FDebug->BExportCSV->click();
        // The file is written beside the event loop: done when its error came
        // or the file took its place.
        waitUntil([&] {
            for (std::size_t i = before; i < c.dialogs.messages.size(); ++i)
                if (c.dialogs.messages[i].icon == platform::MsgIcon::Error)
                    return true;
            return QFileInfo(c.file(name)).isFile();
        }, 30000);
    };
    return {
        {"mission list, Save To File", "a cell holds a character the file's code page (Windows-1252) has no code for",
         "the box names the point, key and character, the cell is selected; the points stay; mended, saved", "U+0441",
         [=](RefusalContext &c) {
             foreignCell();
             saveMission(c, "cell.wpl");
         },
         [=](RefusalContext &c) { return pointsKept() && cellShown() && !QFile::exists(c.file("cell.wpl")); },
         [=](RefusalContext &c) {
             mendedCell();
             saveMission(c, "cell.wpl");
             return HoldsTwoPoints(c.file("cell.wpl"));
         }},
        {"mission list, Save To File", "the file cannot be written (a folder in its place, no room, no permission)",
         "the box gives the system's reason; the points stay unsaved; saved under another name", "Could not write file",
         [=](RefusalContext &c) {
             c.blockWith("blocked.wpl");
             saveMission(c, "blocked.wpl");
         },
         [=](RefusalContext &) { return pointsKept() && list()->PointModel().WouldLoseChanges(); },
         [=](RefusalContext &c) {
             saveMission(c, "other.wpl");
             return HoldsTwoPoints(c.file("other.wpl"));
         }},
        {"mission list, Export to CSV", "a cell holds a character Windows-1252 has no code for",
         "the box names the point and character, the cell is selected; mended, exported", "U+0441",
         [=](RefusalContext &c) {
             foreignCell();
             exportMission(c, "cell.csv");
         },
         [=](RefusalContext &c) { return pointsKept() && cellShown() && !QFile::exists(c.file("cell.csv")); },
         [=](RefusalContext &c) {
             mendedCell();
             exportMission(c, "cell.csv");
             return QFile::exists(c.file("cell.csv"));
         }},
        {"mission list, Export to CSV", "the file cannot be written", "the box gives the reason; exported elsewhere",
         "Could not write file",
         [=](RefusalContext &c) {
             c.blockWith("blocked.csv");
             exportMission(c, "blocked.csv");
         },
         [=](RefusalContext &) { return pointsKept(); },
         [=](RefusalContext &c) {
             exportMission(c, "other.csv");
             return QFile::exists(c.file("other.csv"));
         }},
        {"parameter editor, Save... (.svp)",
         "the file chosen is one its reader refuses (too large, unreadable): never written over",
         "the box gives the reason; the editor keeps its values; saved under another name", "Unable to write to",
         [=](RefusalContext &c) {
             QFile f(c.file("big.svp"));
             if (f.open(QIODevice::WriteOnly))
                 f.write(QByteArray(settings::kMaxParamFileBytes + 1, ';'));
             f.close();
             ClickSave(&settings::ParamEditorModel::BParamSaveClick, c, c.file("big.svp"));
         },
         [=](RefusalContext &c) { return QFileInfo(c.file("big.svp")).size() == settings::kMaxParamFileBytes + 1; },
         [=](RefusalContext &c) {
             ClickSave(&settings::ParamEditorModel::BParamSaveClick, c, c.file("set.svp"));
             return QFile::exists(c.file("set.svp"));
         }},
        {"parameter editor, Save... (.svp)", "the file cannot be written", "the box gives the reason; saved elsewhere",
         "Unable to write to",
         [=](RefusalContext &c) {
             c.blockWith("blocked.svp");
             ClickSave(&settings::ParamEditorModel::BParamSaveClick, c, c.file("blocked.svp"));
         },
         [=](RefusalContext &) { return true; },
         [=](RefusalContext &c) {
             ClickSave(&settings::ParamEditorModel::BParamSaveClick, c, c.file("other.svp"));
             return QFile::exists(c.file("other.svp"));
         }},
        {"parameter editor, mixer Save... (.svm)", "the mixer's name holds a character Windows-1252 has no code for",
         "the box names the character; grid and name stay; the name mended, saved", "U+0141",
         [=](RefusalContext &c) {
             Editor().EMixerName = QString::fromUtf8("Łódź X8");
             ClickSave(&settings::ParamEditorModel::BsaveMixerClick, c, c.file("mixer.svm"));
         },
         [=](RefusalContext &c) {
             return Editor().EMixerName == QString::fromUtf8("Łódź X8") && !QFile::exists(c.file("mixer.svm"));
         },
         [=](RefusalContext &c) {
             Editor().EMixerName = QStringLiteral("Lodz X8");
             ClickSave(&settings::ParamEditorModel::BsaveMixerClick, c, c.file("mixer.svm"));
             return QFile::exists(c.file("mixer.svm"));
         }},
        {"parameter editor, mixer Save... (.svm)", "the file cannot be written", "the box gives the reason; saved elsewhere",
         "Unable to write to",
         [=](RefusalContext &c) {
             c.blockWith("blocked.svm");
             ClickSave(&settings::ParamEditorModel::BsaveMixerClick, c, c.file("blocked.svm"));
         },
         [=](RefusalContext &) { return true; },
         [=](RefusalContext &c) {
             ClickSave(&settings::ParamEditorModel::BsaveMixerClick, c, c.file("other.svm"));
             return QFile::exists(c.file("other.svm"));
         }},
        {"hub, scope Export (.csv)", "the file cannot be written",
         "the box gives the reason; the recording stays; exported elsewhere", "Can't write",
         [=](RefusalContext &c) {
             c.blockWith("blocked.csv");
             exportScope(c, "blocked.csv");
         },
         [=](RefusalContext &) { return FDebug->ScopeSampleIndex == 3; },
         [=](RefusalContext &c) {
             exportScope(c, "scope.csv");
             return QFile::exists(c.file("scope.csv"));
         }},
        // Last: a way out taken here lets the program end.
        {"the plan kept at Exit", "the missions folder takes no file (or a cell no file can hold)",
         "one question says why: Save elsewhere, Discard, or Cancel, which keeps the program running with the points",
         "The points could not be kept in",
         [=](RefusalContext &c) {
             list()->State().SetStartFolder(QStringLiteral("/proc"));
             c.dialogs.answers = {platform::IDCANCEL};
             list()->MayEndProgram();
         },
         [=](RefusalContext &) { return pointsKept(); },
         [=](RefusalContext &c) {
             c.dialogs.answers = {platform::IDYES};
             c.dialogs.saveNames = {c.file("exit.wpl")};
             return list()->MayEndProgram() && HoldsTwoPoints(c.file("exit.wpl"));
         }},
    };
}

} // namespace testsupport
