// A stand-in 3D view library: answers its interface version, keeps a plain
// window and records every call so a binding test can check what it got.
#include <cstring>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "SkyvaneExports.h"

#ifndef FAKE_VERSION
#error "FAKE_VERSION must be defined"
#endif

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Record {
  int Init = 0;
  int SetValues = 0;
  int Draw = 0;
  int Version = 0;
  int Show = 0;
  int Close = 0;
  int Destroy = 0;
  int BringToFront = 0;
  int Visible = 0;
  int Yaw = 0;
  int Nick = 0;
  int Roll = 0;
};

Record Calls;
QPointer<QWidget> Window;

} // namespace

FAKE_EXPORT QWidget *_DLL_Init()
{
  ++Calls.Init;
  if (!Window && qobject_cast<QApplication *>(QCoreApplication::instance())) {
    Window = new QWidget(nullptr);
    Window->setObjectName(QStringLiteral("SkyvaneFake"));
    Window->setWindowTitle(QStringLiteral("Simulation"));
    Window->resize(200, 150);
  }
  return Window.data();
}

FAKE_EXPORT void _DLL_SetValues(int yaw, int nick, int roll)
{
  ++Calls.SetValues;
  Calls.Yaw = yaw;
  Calls.Nick = nick;
  Calls.Roll = roll;
}

#ifndef FAKE_WITHOUT_DRAW
FAKE_EXPORT int _DLL_Draw()
{
  ++Calls.Draw;
  return Window && Window->isVisible() ? 1 : 0;
}
#endif

FAKE_EXPORT int _DLL_Version()
{
  ++Calls.Version;
  return FAKE_VERSION;
}

#ifdef FAKE_V2_ENTRIES
FAKE_EXPORT void _DLL_Show()
{
  ++Calls.Show;
  if (Window)
    Window->show();
}

FAKE_EXPORT void _DLL_Close()
{
  ++Calls.Close;
  if (Window)
    Window->close();
}

FAKE_EXPORT void _DLL_Destroy()
{
  ++Calls.Destroy;
  delete Window.data();
}

FAKE_EXPORT void _DLL_BringToFront()
{
  ++Calls.BringToFront;
  if (Window)
    Window->raise();
}

FAKE_EXPORT unsigned char _DLL_Visible()
{
  ++Calls.Visible;
  return Window && Window->isVisible() ? 1 : 0;
}
#endif

// Probes for the tests ------------------------------------------------------

// How often an entry was called, by its exported name ("_DLL_Draw", ...); -1
// for an unknown name.
FAKE_EXPORT int SkyvaneFake_Calls(const char *entry)
{
  const struct {
    const char *Name;
    int Count;
  } counts[] = {{"_DLL_Init", Calls.Init},       {"_DLL_SetValues", Calls.SetValues},
                {"_DLL_Draw", Calls.Draw},       {"_DLL_Version", Calls.Version},
                {"_DLL_Show", Calls.Show},       {"_DLL_Close", Calls.Close},
                {"_DLL_Destroy", Calls.Destroy}, {"_DLL_BringToFront", Calls.BringToFront},
                {"_DLL_Visible", Calls.Visible}};
  for (const auto &c : counts)
    if (entry && std::strcmp(entry, c.Name) == 0)
      return c.Count;
  return -1;
}

// The arguments of the last _DLL_SetValues.
FAKE_EXPORT void SkyvaneFake_LastValues(int *yaw, int *nick, int *roll)
{
  if (yaw)
    *yaw = Calls.Yaw;
  if (nick)
    *nick = Calls.Nick;
  if (roll)
    *roll = Calls.Roll;
}

// Forgets all counts and values (the window stays).
FAKE_EXPORT void SkyvaneFake_Reset()
{
  Calls = Record{};
}

// The window made by _DLL_Init, or null (after _DLL_Destroy too).
FAKE_EXPORT QWidget *SkyvaneFake_Window()
{
  return Window.data();
}
