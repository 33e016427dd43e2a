/*
 * Loads the 3D attitude view library and its debugging variant from the program folder and drives
 * them through resolved entry points. Bind resolves the entries once, and FirstPaintCheck then
 * rejects unusable versions with a warning. ShowWindow, CloseWindow and the View3D overrides route
 * each call to the form of a version-1 library or to the entries of a version-2 one, and Destroy
 * releases the windows at the end. Calls test their pointers first, and dropView3D clears the main
 * library's entries so a rejected library is not called again.
 */
#include "View3DBinding.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"

#include <QFileInfo>
#include <QLibrary>

namespace hub {
namespace {

// Off until the program switches it on; the hub reads it when it is created.
bool g_bindAtCreation = false;

template <typename F>
F entry(QLibrary &lib, const char *name)
{
    // QLibrary::resolve gives null for a missing symbol, and the callers test every pointer before
    // use.
    return reinterpret_cast<F>(lib.resolve(name));
}

// A library file beside the program, loaded by its absolute path. Null when
// the file is not there or does not load.
std::unique_ptr<QLibrary> loadBesideProgram(const char *file)
{
    const QFileInfo info(platform::ProgramFolder() + QLatin1String(file));
    // Checked first, so a missing file gives null without a load attempt.
    if (!info.isFile())
        return nullptr;
    auto lib = std::make_unique<QLibrary>(info.absoluteFilePath());
    if (!lib->load())
        return nullptr;
    return lib;
}

} // namespace

void SetBindView3DAtCreation(bool on) { g_bindAtCreation = on; }
bool BindView3DAtCreation() { return g_bindAtCreation; }

QString View3DWarningText()
{
    return QStringLiteral("%1 not found or not compatible with this Hovra-Tool version:\n"
                          "--> 3D graphic will be disabled.\n\n"
                          "Typical problems:\n"
                          "Are you running the DO-Ruzi in the correct directory ?\n"
                          "Extract the ZIP file before running the DO-Ruzi.\n"
                          "Do not drag the exe file onto the desktop (make a link instead)")
        .arg(QLatin1String(kView3DLibraryFile));
}

View3DBinding::View3DBinding() = default;

// The QLibrary objects go, the libraries stay loaded (QLibrary unloads only
// on request): their windows may outlive the binding.
View3DBinding::~View3DBinding() = default;

void View3DBinding::Bind()
{
    if (m_bound)
        return;
    // Set before binding, so a bind that failed is not tried again.
    m_bound = true;
    bindView3D();
    bindDebugVariant();
}

void View3DBinding::bindView3D()
{
    m_library = loadBesideProgram(kView3DLibraryFile);
    if (!m_library)
        return;
    QLibrary &lib = *m_library;
    DLL_Init = entry<skyvane::InitFunc>(lib, skyvane::InitName);
    DLL_Draw = entry<skyvane::DrawFunc>(lib, skyvane::DrawName);
    DLL_Version = entry<skyvane::VersionFunc>(lib, skyvane::VersionName);
    // Without all three of these, nothing of the library is called, not even its init entry.
    if (!DLL_Init || !DLL_Draw || !DLL_Version) {
        dropView3D();
        return;
    }
    View3DLibrary = m_library.get();
    // Init and Version run before the version-specific entries are checked, so a library that
    // lacks one of them has already run its init when it is dropped.
    OpenGL_Form = DLL_Init();
    View3DVersion = DLL_Version();
    bool complete = true;
    // Any version below 2, 0 and negatives included, looks up only SetValues; 2 and above look up
    // the version-2 set, and FirstPaintCheck later rejects every version but 1 and 2.
    if (View3DVersion < 2) {
        DLL_SetValues = entry<skyvane::SetValuesFunc>(lib, skyvane::SetValuesName);
        complete = DLL_SetValues != nullptr;
    } else {
        // Both interface versions pass three 32-bit integers; on this platform
        // there is one calling convention, so one signature serves both.
        DLL_Close = entry<skyvane::ActionFunc>(lib, skyvane::CloseName);
        DLL_Show = entry<skyvane::ActionFunc>(lib, skyvane::ShowName);
        DLL_Destroy = entry<skyvane::ActionFunc>(lib, skyvane::DestroyName);
        DLL_BringToFront = entry<skyvane::ActionFunc>(lib, skyvane::BringToFrontName);
        DLL_Visible = entry<skyvane::VisibleFunc>(lib, skyvane::VisibleName);
        DLL_SetValues2 = entry<skyvane::SetValuesFunc>(lib, skyvane::SetValuesName);
        complete = DLL_Close && DLL_Show && DLL_Destroy && DLL_BringToFront && DLL_Visible && DLL_SetValues2;
    }
    if (!complete)
        dropView3D();
}

// From here on the library counts as missing: no entry of it is called again.
void View3DBinding::dropView3D()
{
    // Only the binding's pointers are cleared; m_library keeps the loaded library.
    View3DLibrary = nullptr;
    OpenGL_Form = nullptr;
    View3DVersion = 0;
    DLL_Init = nullptr;
    DLL_Draw = nullptr;
    DLL_Version = nullptr;
    DLL_SetValues = DLL_SetValues2 = nullptr;
    DLL_Show = DLL_Close = DLL_Destroy = DLL_BringToFront = nullptr;
    DLL_Visible = nullptr;
}

void View3DBinding::bindDebugVariant()
{
    m_debugLibrary = loadBesideProgram(kDebugView3DLibraryFile);
    if (!m_debugLibrary)
        return;
    QLibrary &lib = *m_debugLibrary;
    auto init = entry<debug3d::InitFunc>(lib, skyvane::InitName);
    auto destroy = entry<debug3d::ActionFunc>(lib, skyvane::DestroyName);
    auto show = entry<debug3d::ActionFunc>(lib, skyvane::ShowName);
    auto setValues = entry<debug3d::SetValuesFunc>(lib, skyvane::SetValuesName);
    auto version = entry<debug3d::VersionFunc>(lib, skyvane::VersionName);
    // A variant that lacks an entry is left alone, and nothing is reported.
    if (!init || !destroy || !show || !setValues || !version)
        return;
    DebugView3DLibrary = m_debugLibrary.get();
    Debug_DLL_Init = init;
    Debug_DLL_Destroy = destroy;
    Debug_DLL_Show = show;
    Debug_DLL_SetValues = setValues;
    Debug_DLL_Version = version;
    // Here Version runs before Init, and the results of both are discarded.
    Debug_DLL_Version();   // the answer is not used
    Debug_DLL_Init();
}

void View3DBinding::FirstPaintCheck(QWidget *owner)
{
    if (m_checked)
        return;
    m_checked = true;
    // A version of 0, left by a failed bind, also gets the warning.
    if (View3DVersion != 1 && View3DVersion != 2) {
        dropView3D();
        platform::ShowMessage(owner, View3DWarningText(), QLatin1String(kView3DWarningCaption),
                              platform::MsgIcon::Warning);
    } else if (View3DVersion == 2) {
        // A version-2 library is driven only through its entries, so the window its init returned
        // is forgotten.
        OpenGL_Form = nullptr;
    }
}

void View3DBinding::ShowWindow()
{
    // After Destroy nothing is called.
    if (m_destroyed)
        return;
    // A held form takes precedence; the version-2 entry is used only when there is no form.
    if (OpenGL_Form) {
        // A form's Show also brings it to the front.
        OpenGL_Form->show();
        OpenGL_Form->raise();
    } else if (View3DVersion == 2 && DLL_Show) {
        DLL_Show();
    }
    if (Debug_DLL_Show)
        Debug_DLL_Show();
}

void View3DBinding::CloseWindow()
{
    if (m_destroyed)
        return;
    // Only a visible window is closed: a hidden form, or a version-2 window its Visible entry
    // reports as hidden, is left as it is.
    if (OpenGL_Form && OpenGL_Form->isVisible())
        OpenGL_Form->close();
    else if (View3DVersion == 2 && DLL_Visible && DLL_Visible() && DLL_Close)
        DLL_Close();
}

void View3DBinding::Destroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // The version-2 library releases its window first; when a library is bound, the form pointer
    // is cleared before platform::ProcessMessages runs.
    if (View3DVersion == 2 && DLL_Destroy)
        DLL_Destroy();
    if (View3DLibrary) {
        OpenGL_Form = nullptr;
        platform::ProcessMessages();
    }
    if (Debug_DLL_Destroy)
        Debug_DLL_Destroy();
    // Clears every main and debugging entry pointer, so any later call finds null.
    dropView3D();
    Debug_DLL_Init = nullptr;
    Debug_DLL_Version = nullptr;
    Debug_DLL_Show = Debug_DLL_Destroy = nullptr;
    Debug_DLL_SetValues = nullptr;
    DebugView3DLibrary = nullptr;
}

bool View3DBinding::FormVisible() const { return OpenGL_Form && OpenGL_Form->isVisible(); }

void View3DBinding::FormBringToFront()
{
    if (OpenGL_Form)
        OpenGL_Form->raise();
}

void View3DBinding::FormClose()
{
    if (OpenGL_Form)
        OpenGL_Form->close();
}

void View3DBinding::Draw()
{
    if (DLL_Draw)
        DLL_Draw();
}

// Any nonzero answer of the Visible entry counts as visible.
bool View3DBinding::DllVisible() { return View3DVersion == 2 && DLL_Visible && DLL_Visible() != 0; }

void View3DBinding::DllBringToFront()
{
    if (View3DVersion == 2 && DLL_BringToFront)
        DLL_BringToFront();
}

void View3DBinding::SetAttitude(int yaw, int nick, int roll)
{
    // Version 2 goes only to its own entry and every other version to the version-1 one; after
    // Destroy both are null.
    if (View3DVersion == 2) {
        if (DLL_SetValues2)
            DLL_SetValues2(yaw, nick, roll);
    } else if (DLL_SetValues) {
        DLL_SetValues(yaw, nick, roll);
    }
}

void View3DBinding::SetDebugValues(const std::array<std::int16_t, 12> &v)
{
    // The twelve values go in array order as separate arguments.
    if (Debug_DLL_SetValues)
        Debug_DLL_SetValues(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
}

} // namespace hub
