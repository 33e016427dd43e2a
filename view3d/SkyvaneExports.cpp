// The four entry points of libSkyvane.so; nothing else of the library is
// exported. All of them run on the program's user-interface thread.
#include "SkyvaneExports.h"

#include <type_traits>

#include <QApplication>
#include <QPointer>

#include "SceneGL.h"
#include "draw.h"

#define SKYVANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The one window of the library, made by the first _DLL_Init. The library
// keeps it for the program's whole run.
QPointer<TOpenGL_Form> OpenGL_Form;

} // namespace

SKYVANE_EXPORT QWidget *_DLL_Init()
{
  if (!OpenGL_Form) {
    // A window needs the program's application object; without one there is
    // nothing to return.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
      return nullptr;
    OpenGL_Form = new TOpenGL_Form(nullptr);
  }
  return OpenGL_Form.data();
}

SKYVANE_EXPORT void _DLL_SetValues(int yaw, int nick, int roll)
{
  if (OpenGL_Form)
    OpenGL_Form->SetAngles(scene::AngleFromSlot(yaw), scene::AngleFromSlot(nick), scene::AngleFromSlot(roll));
}

SKYVANE_EXPORT int _DLL_Draw()
{
  return OpenGL_Form ? OpenGL_Form->DrawFrame() : 0;
}

SKYVANE_EXPORT int _DLL_Version()
{
  return skyvane::InterfaceVersion;
}

static_assert(std::is_same_v<decltype(&_DLL_Init), skyvane::InitFunc>);
static_assert(std::is_same_v<decltype(&_DLL_SetValues), skyvane::SetValuesFunc>);
static_assert(std::is_same_v<decltype(&_DLL_Draw), skyvane::DrawFunc>);
static_assert(std::is_same_v<decltype(&_DLL_Version), skyvane::VersionFunc>);
