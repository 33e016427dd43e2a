// The 3D view binding against stand-in libraries: which library counts, the
// warning of the first paint, and which entries each interface version gets.
#include "Hub3dSupport.h"

#include "hub/view3d/View3DBinding.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QFileInfo>

using hub::View3DBinding;
using hub3d::DebugProbe;
using hub3d::MakeProgramFolder;
using hub3d::SkyvaneProbe;

namespace {

class View3DBindingTest : public hub3d::ProgramFolderTest {};

TEST_F(View3DBindingTest, WarningTextNamesTheLibraryFileOfThisPlatform)
{
    EXPECT_EQ(hub::View3DWarningText(),
              QStringLiteral("libSkyvane.so not found or not compatible with this Hovra-Tool version:\n"
                             "--> 3D graphic will be disabled.\n\nTypical problems:\n"
                             "Are you running the DO-Ruzi in the correct directory ?\n"
                             "Extract the ZIP file before running the DO-Ruzi.\n"
                             "Do not drag the exe file onto the desktop (make a link instead)"));
}

// Every library but one of version 1 or 2 with all its entries is refused at
// the first paint, with the one warning, and leaves no window behind.
TEST_F(View3DBindingTest, VersionRulesAndWarningAtFirstPaint)
{
    const struct {
        const char *Name;
        const char *Library;   // nullptr: no file; "" : a file that is no library
        bool Accepted;
        int Version;           // after the first paint
        bool Form;             // the window is kept
        int InitCalls;
    } cases[] = {
        {"version 1", FAKE_V1, true, 1, true, 1},
        {"version 2", FAKE_V2, true, 2, false, 1},
        {"version 3", FAKE_V3, false, 0, false, 1},
        {"lacks _DLL_Draw", FAKE_MISSING, false, 0, false, 0},
        {"no file", nullptr, false, 0, false, 0},
        {"not a library", "", false, 0, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QString folder;
        if (c.Library && !*c.Library) {
            folder = MakeProgramFolder(nullptr);
            QFile f(folder + "libSkyvane.so");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a shared library");
        } else {
            folder = MakeProgramFolder(c.Library);
        }
        platform::ScopedScriptedDialogs dialogs;
        QWidget owner;
        View3DBinding binding;
        binding.Bind();
        binding.Bind();   // once only
        EXPECT_TRUE(dialogs.messages.empty());   // nothing before the first paint
        binding.FirstPaintCheck(&owner);
        binding.FirstPaintCheck(&owner);   // the warning comes once

        if (c.Accepted) {
            EXPECT_TRUE(dialogs.messages.empty());
        } else {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].text, hub::View3DWarningText());
            EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("WARNING"));
            EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Warning);
            EXPECT_EQ(dialogs.messages[0].buttons, platform::MB_OK);
        }
        EXPECT_EQ(binding.View3DVersion, c.Version);
        EXPECT_EQ(binding.InterfaceVersion(), c.Version);
        EXPECT_EQ(binding.LibraryLoaded(), c.Accepted);
        EXPECT_EQ(binding.FormExists(), c.Form);
        if (c.Library && *c.Library) {
            SkyvaneProbe probe(folder);
            EXPECT_EQ(probe.Calls("_DLL_Init"), c.InitCalls);
            EXPECT_EQ(probe.Calls("_DLL_Version"), c.InitCalls);
            if (c.Form) {
                EXPECT_EQ(binding.OpenGL_Form.data(), probe.Window());
            }
        }
    }
}

// The executable's own folder may hold a libSkyvane.so (the build puts the
// real one there), and ctest also runs this case with a stand-in on the
// loader's search path: only the program folder counts.
TEST_F(View3DBindingTest, LooksOnlyInTheProgramFolder)
{
    if (qEnvironmentVariableIsSet("SKYVANE_ON_SEARCH_PATH")) {
        // The stand-in really is where a load by bare name would find it.
        QLibrary bare(QStringLiteral("Skyvane"));
        ASSERT_TRUE(bare.load()) << qPrintable(bare.errorString());
        bare.unload();
    }
    MakeProgramFolder(nullptr);
    platform::ScopedScriptedDialogs dialogs;
    View3DBinding binding;
    binding.Bind();
    binding.FirstPaintCheck(nullptr);
    EXPECT_FALSE(binding.LibraryLoaded());
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(View3DBindingTest, Version1IsDrivenThroughItsWindow)
{
    const QString folder = MakeProgramFolder(FAKE_V1);
    platform::ScopedScriptedDialogs dialogs;
    View3DBinding binding;
    binding.Bind();
    binding.FirstPaintCheck(nullptr);
    SkyvaneProbe probe(folder);
    QWidget *window = probe.Window();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(binding.OpenGL_Form.data(), window);

    binding.SetAttitude(-179, 90, -3);
    EXPECT_EQ(probe.Calls("_DLL_SetValues"), 1);
    EXPECT_EQ(probe.LastValues(), (std::array<int, 3>{-179, 90, -3}));
    binding.Draw();
    EXPECT_EQ(probe.Calls("_DLL_Draw"), 1);

    EXPECT_FALSE(binding.FormVisible());
    binding.ShowWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(binding.FormVisible());
    binding.FormBringToFront();
    binding.CloseWindow();
    EXPECT_FALSE(window->isVisible());
    // The version-2 entries are none for this library.
    EXPECT_FALSE(binding.HasVisibleEntry());
    EXPECT_FALSE(binding.DllVisible());

    // At program end the window is forgotten, not destroyed: it is the library's.
    binding.Destroy();
    EXPECT_FALSE(binding.FormExists());
    EXPECT_EQ(probe.Window(), window);
    binding.Draw();
    binding.SetAttitude(1, 2, 3);
    binding.ShowWindow();
    EXPECT_EQ(probe.Calls("_DLL_Draw"), 1);
    EXPECT_EQ(probe.Calls("_DLL_SetValues"), 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(View3DBindingTest, Version2IsDrivenThroughItsEntriesOnly)
{
    const QString folder = MakeProgramFolder(FAKE_V2);
    platform::ScopedScriptedDialogs dialogs;
    View3DBinding binding;
    binding.Bind();
    EXPECT_TRUE(binding.FormExists());   // until the first paint
    binding.FirstPaintCheck(nullptr);
    EXPECT_FALSE(binding.FormExists());
    SkyvaneProbe probe(folder);

    EXPECT_TRUE(binding.HasVisibleEntry());
    binding.ShowWindow();
    EXPECT_EQ(probe.Calls("_DLL_Show"), 1);
    EXPECT_TRUE(binding.DllVisible());
    binding.DllBringToFront();
    EXPECT_EQ(probe.Calls("_DLL_BringToFront"), 1);

    binding.SetAttitude(-179, 90, -3);
    EXPECT_EQ(probe.LastValues(), (std::array<int, 3>{-179, 90, -3}));

    // Closed only while the library says its window is visible.
    binding.CloseWindow();
    EXPECT_EQ(probe.Calls("_DLL_Close"), 1);
    binding.CloseWindow();
    EXPECT_EQ(probe.Calls("_DLL_Close"), 1);

    binding.Destroy();
    binding.Destroy();
    EXPECT_EQ(probe.Calls("_DLL_Destroy"), 1);
    EXPECT_EQ(probe.Window(), nullptr);
}

// A refused library gets no call after the first paint: "3D" shows nothing.
TEST_F(View3DBindingTest, RefusedLibraryIsNotCalled)
{
    const QString folder = MakeProgramFolder(FAKE_V3);
    platform::ScopedScriptedDialogs dialogs;
    View3DBinding binding;
    binding.Bind();
    binding.FirstPaintCheck(nullptr);
    SkyvaneProbe probe(folder);
    binding.ShowWindow();
    binding.SetAttitude(1, 2, 3);
    binding.Draw();
    binding.CloseWindow();
    binding.Destroy();
    ASSERT_NE(probe.Window(), nullptr);
    EXPECT_FALSE(probe.Window()->isVisible());
    EXPECT_EQ(probe.Calls("_DLL_SetValues"), 0);
    EXPECT_EQ(probe.Calls("_DLL_Draw"), 0);
    EXPECT_EQ(probe.Calls("_DLL_Init"), 1);
}

TEST_F(View3DBindingTest, DebugVariantBesideTheProgramGetsItsCalls)
{
    const QString folder = MakeProgramFolder(FAKE_V1, FAKE_DEBUG);
    platform::ScopedScriptedDialogs dialogs;
    View3DBinding binding;
    binding.Bind();
    DebugProbe debug(folder);
    EXPECT_NE(binding.DebugView3DLibrary, nullptr);
    EXPECT_EQ(debug.Calls("_DLL_Version"), 1);
    EXPECT_EQ(debug.Calls("_DLL_Init"), 1);
    binding.FirstPaintCheck(nullptr);
    EXPECT_TRUE(dialogs.messages.empty());

    binding.ShowWindow();
    EXPECT_EQ(debug.Calls("_DLL_Show"), 1);
    EXPECT_TRUE(binding.FormVisible());

    const std::array<std::int16_t, 12> values{1, -2, 3, -4, 5, -6, 7, -8, 9, -10, 32767, -32768};
    binding.SetDebugValues(values);
    EXPECT_EQ(debug.Calls("_DLL_SetValues"), 1);
    EXPECT_EQ(debug.LastValues(), values);

    binding.CloseWindow();
    binding.Destroy();
    binding.Destroy();
    EXPECT_EQ(debug.Calls("_DLL_Destroy"), 1);
}

// The variant is independent of the main library; one that lacks an entry is
// left alone without a word.
TEST_F(View3DBindingTest, DebugVariantAloneOrIncomplete)
{
    {
        const QString folder = MakeProgramFolder(nullptr, FAKE_DEBUG);
        platform::ScopedScriptedDialogs dialogs;
        View3DBinding binding;
        binding.Bind();
        binding.FirstPaintCheck(nullptr);
        EXPECT_EQ(dialogs.messages.size(), 1u);   // the main library is missing
        binding.ShowWindow();
        EXPECT_EQ(DebugProbe(folder).Calls("_DLL_Show"), 1);
    }
    {
        // The main library's stand-in has no _DLL_Show or _DLL_Destroy.
        const QString folder = MakeProgramFolder(FAKE_V1, FAKE_V1);
        platform::ScopedScriptedDialogs dialogs;
        View3DBinding binding;
        binding.Bind();
        binding.FirstPaintCheck(nullptr);
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(binding.DebugView3DLibrary, nullptr);
        EXPECT_EQ(DebugProbe(folder).SkyvaneCalls("_DLL_Init"), 0);
        EXPECT_EQ(SkyvaneProbe(folder).Calls("_DLL_Init"), 1);
    }
}

} // namespace
