#pragma once

#include "missions/model/Mission.h"
#include "missions/model/MissionFiles.h"
#include "missions/model/MissionListState.h"
#include "missions/model/WaypointExchange.h"

#include "platform/widgets/FormStorage.h"

#include <QColor>
#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QScrollArea;
class QSpinBox;
class QTableView;
class QTimer;
class QToolButton;
namespace missions { class SendRange; }

// The row whose map label the blink last changed.
extern int LastBlinkRow;

// The mission list: up to 201 points, one row each, with the presets new
// points take, the route length and flight-time estimate, and the mission
// files. Stays on top of the other windows; lives until the program ends.
class TFWaypointList : public QDialog {
    Q_OBJECT
public:
    explicit TFWaypointList(QWidget *parent = nullptr);
    ~TFWaypointList() override;

    // The map labels' colour as stored.
    static QColor StoredLabelColor();
    // What the map and the hub read or tell the list: its own until the
    // start hands it the program's (FollowState), from its build on.
    missions::MissionListState &State() const { return *m_state; }
    void FollowState(missions::MissionListState &state);
    // The send window's range, which every change of the list sets to all points.
    void SetSendRange(missions::SendRange &range) { m_sendRange = &range; }

    // Left panel.
    QToolButton *MoveUp = nullptr, *MoveDown = nullptr, *AddButton = nullptr, *DeleteButton = nullptr;
    QToolButton *BSendToWb = nullptr, *VrBitmapButton1 = nullptr, *BReceiveFromWB = nullptr, *BSaveToSD = nullptr;
    // The grid over the mission's points; point row n is the view's row n - 1.
    QTableView *WPList = nullptr;
    // Preset panel.
    QWidget *PEdit = nullptr;
    QScrollArea *PEditScroll = nullptr;
    QWidget *ShowLabel = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QSpinBox *EHaltTime = nullptr, *ERadius = nullptr, *EEvent = nullptr, *EClimbRate = nullptr, *EHeading = nullptr;
    QSpinBox *ESpeed = nullptr, *ECamNick = nullptr, *EAutoTrigger = nullptr;
    QDoubleSpinBox *EAltitude = nullptr;
    QLineEdit *EPrefix = nullptr;
    QLabel *LTotalLength = nullptr, *LEstTime = nullptr;
    // The list's status under the grid: where points a command replaced were kept.
    QLabel *LStatus = nullptr;
    QToolButton *SBAddWaypoint = nullptr, *SBAddPOI = nullptr, *SBAddLanding = nullptr, *SBAddFailsafe = nullptr;
    QToolButton *SBAddFlyzone = nullptr, *RxSpeedButton3 = nullptr, *RxSpeedButton5 = nullptr;
    QCheckBox *ChkPOI = nullptr, *ChkPOICamNick = nullptr;
    QToolButton *BHomePosition = nullptr;
    // Menu "Waypoint-List".
    QMenuBar *MainMenu1 = nullptr;
    QAction *SendWPList1 = nullptr, *SendtoWayBoard1 = nullptr, *ReceiveWPList1 = nullptr;
    QAction *SaveToSDcard1 = nullptr, *TrennerN7 = nullptr;
    QAction *LoadfromFile1 = nullptr, *AutoloadMap1 = nullptr, *SaveToFile1 = nullptr, *Export1 = nullptr;
    QAction *Loadastemplate1 = nullptr, *Deletelocal1 = nullptr, *DeleteWayBoard1 = nullptr, *Deleteboth1 = nullptr;
    // Menu "Waypoint".
    QAction *MoveUp1 = nullptr, *MoveDown1 = nullptr, *Add1 = nullptr, *AddSVPostoWPlist1 = nullptr, *Delete1 = nullptr;
    QAction *TrennerFlyTo = nullptr, *FlyTo1 = nullptr, *Fontcolor1 = nullptr;
    // Menu "Test".
    QAction *Test1 = nullptr;

    QTimer *Timer1 = nullptr;   // blink of the current point's map label
    QTimer *Timer2 = nullptr;   // totals, every second
    QObject *OD = nullptr;                 // the open dialog's components
    platform::TFormStorage FormStorage1{QStringLiteral("PointList")};

    // The exchange with the WayBoard's point list (UWaypointListExchange.cpp).
    missions::WaypointExchange Exchange;
    int FMaxPoints = missions::kMaxPoints;
    std::uint8_t FNoMapRefresh = 0;

    // Operations other windows call.
    void AddWaypoint(std::uint8_t type, int heading, double altitude);
    void AddPresetPoint(std::uint8_t type);
    void AddButtonClick();
    void DeleteButtonClick();
    // A point deleted on the map: row from 1.
    void DeleteRow(int row);
    void UpdateMissionInfo();
    void CountWaypoints(std::uint8_t n);
    void ClearList();
    void RefreshMap();
    void RefreshMapMarkers();
    void UpdateTotals();
    void LoadFromFile(const QString &fileName);
    // What would replace the list's points; the question names it.
    enum class Replacement { NewMap, File, WayBoardList, Pattern, ProgramEnd };
    // Before the points are replaced at the pilot's word: when the list holds
    // points no file has, asks to save them first (Save / Discard / Cancel).
    // False when the list is to stay as it is (Cancel, or a save not made).
    // `why`, when given, stands before the question.
    bool MayReplacePoints(Replacement by, const QString &why = QString());
    // Writes the list to a file chosen in the save dialog; false when none
    // was chosen or the file could not be written.
    bool SaveMission();
    // Before the program ends: points no file has are kept in a time-named
    // file of the missions folder, and the box names it. Where that cannot be
    // written, asks once as MayReplacePoints does, saying why. False when the
    // program is to go on with the points (Cancel, or a save not made).
    bool MayEndProgram();
    void LoadAsTemplate();
    // Reveals the memory-card items (WayBoard software 2.03 or later).
    void ShowSaveToSdItems();

    // The mission the list shows: the start's, or one of its own when the
    // start has none (a list made alone).
    missions::Mission &PointModel() const { return *m_mission; }
    int PointCount() const;
    const missions::MissionPoints &Points() const;
    QString Cell(int row, int column) const;   // point row from 1
    // Writes a cell and puts its row right.
    void SetCell(int row, int column, const QString &text);
    // A point moved on the map: its position rounded up to 7 decimals.
    void SetPointPosition(int row, double lat, double lon);
    // A point's type changed on the map.
    void SetPointType(int row, std::uint8_t type);
    int CurrentRow() const;                      // point row from 1, 0: none
    void SetCurrentRow(int row);
    // The generator's values kept in this window's section, or their defaults.
    QVariant StoredValue(const QString &name) const;

    // Exchange with the WayBoard. The handlers start a job of their own, which
    // runs once the exchanges before it have ended; the steps run inside a
    // job (Exchange.RunJob), one after the other, and say what went wrong.
    // Another window's exchange takes its turn in the same queue.
    void RunExchangeJob(QObject *owner, std::function<void()> job) { Exchange.RunJob(owner, std::move(job)); }
    void SendWPListClick();
    void SendtoWayBoard1Click();
    void ReceiveWPListClick();
    void DeleteWayBoard1Click();
    void Deleteboth1Click();
    void FlyTo1Click();
    // Sends the rows first..last (from 1) as a job: the send range dialog's send.
    void StartSending(int first, int last);
    // Steps: the stream stop and the whole list; the rows first..last; the
    // board's list cleared; the board's list read into this one (a command's
    // step: points no file has are kept in a file of their own first).
    missions::ExchangeEnd SendAllToWayBoard();
    missions::ExchangeEnd SendToWayBoard(int first, int last);
    missions::ExchangeEnd ClearWayBoard();
    missions::ExchangeEnd ReceiveFromWayBoard();

    // Handlers.
    void ChkPOIClick();
    void MoveUpClick();
    void MoveDownClick();
    void SaveToFile1Click();
    void LoadfromFile1Click();
    void Loadastemplate1Click();
    void Export1Click();
    void AutoloadMap1Click();
    void Deletelocal1Click();
    void Fontcolor1Click();
    void Test1Click();
    void ShowLabelClick();
    void RxSpeedButton3Click();
    void WPListSetEditText(int row, int column);
    void WPListExit();
    void Timer1Timer();
    void Timer2Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void placeAtFirstShow();
    void fitPresetScroll(bool remeasure = true);
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the map tells the list through its state.
    void followChosenRow(int row);
    void followBlinking(bool on);
    void buildWindow();
    QWidget *buildLeftPanel();
    QWidget *buildPresetPanel();
    void buildMenus();
    // The preset edits kept in the settings (the prefix is not).
    std::array<QSpinBox *, 8> storedSpins() const;
    void restoreSettings();
    void saveSettings();
    void appendRow(const missions::MissionPoint &point);
    // A POI among the rows first..last (from 1) ticks "Use POI".
    void tickPoiIn(int first, int last);
    void selectCell(int row, int column);   // point row from 1
    // Runs a file dialog with this window hidden; the window shows again afterwards.
    QString chooseFile(bool save, const QString &caption, const QString &filter, const QString &suffix);
    // The end of every load: caption, map, first row, the count read.
    void finishLoading(const missions::WplContent &content);
    // False, after saying why, when a file read cannot replace the list.
    bool readableMission(const missions::WplContent &content);
    // Exchange: says how a step ended (nothing for Done, Queued and NoPort).
    void reportEnd(missions::ExchangeEnd end);
    // Selects a cell the exchange refused and names it.
    void reportBadCell(const missions::CellFault &fault);
    // The range setting of the send dialog: all rows.
    void setSendRangeToAll();
    // A point read back from the board: the presets take its values and it is added.
    void addReadBackPoint(const missions::WaypointRecord &record);
    // The board's list read into this one; `keepUnsaved`: nobody was asked,
    // so points no file has are written to a file of their own first.
    missions::ExchangeEnd readBoardList(bool keepUnsaved);
    // Writes the points no file has to a time-named file in the missions
    // folder and names it in the status. False when they could not be written.
    bool keepUnsavedPoints();
    // Writes them to a new time-named file in the missions folder, never
    // over another file, whose path goes to `path`. False with the reason in
    // `why` when it could not be written whole.
    bool writeKeptPlan(QString &path, QString *why = nullptr);
    // After a refused save: the cell no file can hold is selected, to be
    // mended; the points stay as they are.
    void showCellOutsideCp1252();
    // Where kept points go: the folder the file dialogs start in, else
    // "Missions" beside the program.
    QString missionsFolder();

    missions::Mission *m_mission = nullptr;
    missions::MissionListState *m_state = nullptr;
    missions::SendRange *m_sendRange = nullptr;
    bool m_activated = false;
    bool m_showAfterDialog = true;   // a file dialog shows the list again when it closes
    bool m_endAgreed = false;        // the pilot let the program end: no second question
    bool m_placed = false;
    bool m_placementStored = false;
};

extern TFWaypointList *FWaypointList;
