// The one place where the areas meet: each area states what it needs of the
// others (the link's LinkNeeds, the hub's HubSeams); here they are filled
// with the real windows. Rows look the window up when they run, so they may
// be filled before the windows exist.
#include "Startup.h"

#include "hub/windows/HubSeams.h"
#include "hub/windows/UDebug.h"
#include "link/windows/LinkNeeds.h"
#include "link/windows/UMain.h"
#include "navigation/windows/UNav.h"

#include "platform/widgets/LedMatrix.h"

#include <QAction>
#include <QMetaObject>
#include <QTimer>

#include <new>

namespace startup {

namespace {

void wireLink()
{
    boardlink::LinkNeeds &n = boardlink::Needs();
    n = boardlink::LinkNeeds{};
    n.HubVisible = [] { return FDebug && FDebug->isVisible(); };
    n.SetHubTimer = [](bool on) {
        if (!FDebug || !FDebug->Timer1)
            return;
        if (on)
            FDebug->Timer1->start();
        else
            FDebug->Timer1->stop();
    };
    n.HubTimerRunning = [] { return FDebug && FDebug->Timer1 && FDebug->Timer1->isActive(); };
    n.HubFormShow = [] {
        if (FDebug)
            FDebug->FormShow();
    };
    n.SetDisplayLines = [](const QString &l1, const QString &l2, const QString &l3, const QString &l4) {
        if (FDebug)
            FDebug->SetDisplayLines(l1, l2, l3, l4);
    };
    n.SetDisplayLine = [](int line, const QString &text) {
        if (!FDebug)
            return;
        platform::TVrMatrix *lines[] = {FDebug->LCD_Zeile1, FDebug->LCD_Zeile2, FDebug->LCD_Zeile3, FDebug->LCD_Zeile4};
        if (line >= 1 && line <= 4 && lines[line - 1])
            lines[line - 1]->SetText(text);
    };
    n.SetHubMinimumIntervals = [](int debugMin, int remoteDisplayMin) {
        if (!FDebug)
            return;
        FDebug->REDebugIntervall->setMinimum(debugMin);
        FDebug->RERemoteDisplayIntervall->setMinimum(remoteDisplayMin);
    };
    n.ShowMapAtStart = [] {
        if (FDebug)
            FDebug->ShowMapAtStart = 1;
    };
    n.ShowHubModal = [] { return FDebug ? program::ShowModal(FDebug) : 0; };
    n.FlashInProgress = [] { return FDebug && FDebug->FlashInProgress; };
    n.SetFlashInProgress = [](bool on) {
        if (FDebug)
            FDebug->FlashInProgress = on ? 1 : 0;
    };
    n.SetHubEnabled = [](bool on) {
        if (FDebug)
            FDebug->setEnabled(on);
    };
    // The map window's global refers to it before its constructor runs, as
    // every window's does.
    n.CreateMapWindow = [](QWidget *owner) {
        void *memory = ::operator new(sizeof(TFNav));
        FNav = static_cast<TFNav *>(memory);
        try {
            new (memory) TFNav(owner);
        } catch (...) {
            FNav = nullptr;
            ::operator delete(memory);
            throw;
        }
    };
    n.DestroyMapWindow = [] {
        delete FNav;
        FNav = nullptr;
    };
    n.ReadOnly = [] { return FNav && FNav->ChkReadOnly && FNav->ChkReadOnly->isChecked(); };
    n.StopMapTimer = [] {
        if (FNav && FNav->Timer1)
            FNav->Timer1->stop();
    };
}

void wireHub()
{
    hub::HubSeams &s = hub::Seams();
    s = hub::HubSeams{};
    s.Link = []() -> boardlink::FrameLink * { return FMain ? &FMain->Link : nullptr; };
    s.SetTerminalConnected = [](bool on) {
        if (FMain && FMain->ComTerminal1)
            FMain->ComTerminal1->SetConnected(on);
    };
    s.GsmOn = [] { return FMain && FMain->GSMcommunication1 && FMain->GSMcommunication1->isChecked(); };
    s.SetGsmOn = [](bool on) {
        if (FMain && FMain->GSMcommunication1)
            FMain->GSMcommunication1->setChecked(on);
    };
    s.GsmLinkMode = [] { return FMain && FMain->GsmLinkMode; };
    s.MainCaption = [] { return FMain ? FMain->windowTitle() : QString(); };
    s.CloseMain = [] {
        if (FMain)
            QMetaObject::invokeMethod(FMain, "close", Qt::QueuedConnection);
    };
    s.SetLensBoardItemsVisible = [](bool on) {
        if (!FMain)
            return;
        for (QAction *item : {FMain->ReadLensBoardData, FMain->WriteLensBoardData})
            if (item)
                item->setVisible(on);
    };
}

} // namespace

void WireAreas()
{
    wireLink();
    wireHub();
}

} // namespace startup
