#pragma once

#include "hub/model/View3D.h"

#include "view3d/SkyvaneExports.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QLibrary;

namespace hub {

// The 3D attitude view library and its optional debugging variant, as files
// beside the program. Both are loaded by their absolute path in the program
// folder, never by bare name or through the loader's search path.
inline constexpr const char *kView3DLibraryFile = "libSkyvane.so";
inline constexpr const char *kDebugView3DLibraryFile = "libSVOGL_Debug.so";

// The warning of the hub's first paint when the 3D view is not usable, and
// its caption (neither is translated).
QString View3DWarningText();
inline constexpr const char *kView3DWarningCaption = "WARNING";

// Entries of the debugging variant.
namespace debug3d {
using InitFunc = void *(*)();
using VersionFunc = int (*)();
using ActionFunc = void (*)();   // _DLL_Show, _DLL_Destroy
using SetValuesFunc = void (*)(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                               std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t);
} // namespace debug3d

// The hub's binding to the 3D view library. Interface version 1 is driven
// through the window that _DLL_Init returns plus _DLL_Draw and _DLL_SetValues,
// version 2 only through its entries; any other version, a missing file, a
// file that does not load or a library that lacks one of the entries looked
// up for its version counts as no library, and the hub's first paint warns.
// Libraries are never unloaded: the 3D window belongs to its library.
class View3DBinding : public View3D {
public:
    View3DBinding();
    ~View3DBinding() override;

    // At the hub's construction: binds libSkyvane.so, then the debugging
    // variant when its file lies in the program folder. Once.
    void Bind();
    // At the hub's first paint: refuses every version but 1 and 2 with the
    // warning box (owner `owner`); forgets the window of a version-2 library.
    // Once per binding.
    void FirstPaintCheck(QWidget *owner);
    // "3D": shows the 3D window (and the debugging variant's).
    void ShowWindow();
    // Before the hub closes for the terminal: closes a visible 3D window.
    void CloseWindow();
    // At program end: lets a version-2 library and the debugging variant
    // release their windows; after it nothing is called any more. Once.
    void Destroy();

    // The binding's state, by the names the hub knows it by.
    QLibrary *View3DLibrary = nullptr;       // none: no usable library
    QPointer<QWidget> OpenGL_Form;           // the window returned by _DLL_Init
    std::int32_t View3DVersion = 0;          // 0, 1 or 2 after the first paint
    QLibrary *DebugView3DLibrary = nullptr;  // the debugging variant, when bound

    // View3D
    bool FormExists() const override { return !OpenGL_Form.isNull(); }
    bool FormVisible() const override;
    void FormBringToFront() override;
    void FormClose() override;
    bool LibraryLoaded() const override { return View3DLibrary != nullptr; }
    void Draw() override;
    int InterfaceVersion() const override { return View3DVersion; }
    bool HasVisibleEntry() const override { return DLL_Visible != nullptr; }
    bool DllVisible() override;
    void DllBringToFront() override;
    void SetAttitude(int yaw, int nick, int roll) override;
    void SetDebugValues(const std::array<std::int16_t, 12> &values) override;

private:
    void bindView3D();
    void bindDebugVariant();
    void dropView3D();

    std::unique_ptr<QLibrary> m_library;
    std::unique_ptr<QLibrary> m_debugLibrary;
    bool m_bound = false;
    bool m_checked = false;
    bool m_destroyed = false;

    skyvane::InitFunc DLL_Init = nullptr;
    skyvane::DrawFunc DLL_Draw = nullptr;
    skyvane::VersionFunc DLL_Version = nullptr;
    skyvane::SetValuesFunc DLL_SetValues = nullptr;    // version 1
    skyvane::SetValuesFunc DLL_SetValues2 = nullptr;   // version 2
    skyvane::ActionFunc DLL_Show = nullptr, DLL_Close = nullptr, DLL_Destroy = nullptr, DLL_BringToFront = nullptr;
    skyvane::VisibleFunc DLL_Visible = nullptr;

    debug3d::InitFunc Debug_DLL_Init = nullptr;
    debug3d::VersionFunc Debug_DLL_Version = nullptr;
    debug3d::ActionFunc Debug_DLL_Show = nullptr, Debug_DLL_Destroy = nullptr;
    debug3d::SetValuesFunc Debug_DLL_SetValues = nullptr;
};

// Whether the hub binds the 3D library when it is created. The program
// switches it on before it creates its windows; off, the hub has no 3D view
// (tests of the hub that are not about the 3D view).
void SetBindView3DAtCreation(bool on);
bool BindView3DAtCreation();

} // namespace hub
