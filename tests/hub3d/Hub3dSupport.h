#pragma once

// Program folders holding stand-in 3D libraries, and the stand-ins' probes.
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace hub3d {

// The test's move of the program folder (empty: where the test program lives).
inline std::optional<platform::ScopedProgramFolder> &MovedProgramFolder()
{
    static std::optional<platform::ScopedProgramFolder> moved;
    return moved;
}

// A program folder with `skyvane` copied in as libSkyvane.so (none: no file)
// and `debugVariant` as libSVOGL_Debug.so; it becomes the program folder.
// The folders live as long as the test process: a loaded library's file must
// keep its inode, or a later copy could be taken for the library loaded before.
inline QString MakeProgramFolder(const char *skyvane, const char *debugVariant = nullptr)
{
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    folders.push_back(std::make_unique<QTemporaryDir>());
    const QString dir = folders.back()->path() + '/';
    if (skyvane) {
        EXPECT_TRUE(QFile::copy(QString::fromUtf8(skyvane), dir + "libSkyvane.so"));
    }
    if (debugVariant) {
        EXPECT_TRUE(QFile::copy(QString::fromUtf8(debugVariant), dir + "libSVOGL_Debug.so"));
    }
    MovedProgramFolder().reset();
    MovedProgramFolder().emplace(dir);
    return dir;
}

// The probes of the stand-in loaded from `folder`.
class SkyvaneProbe {
public:
    explicit SkyvaneProbe(const QString &folder) : m_lib(folder + "libSkyvane.so") {}
    int Calls(const char *entry)
    {
        auto f = reinterpret_cast<int (*)(const char *)>(m_lib.resolve("SkyvaneFake_Calls"));
        return f ? f(entry) : -2;
    }
    std::array<int, 3> LastValues()   // yaw, nick, roll
    {
        std::array<int, 3> v{};
        if (auto f = reinterpret_cast<void (*)(int *, int *, int *)>(m_lib.resolve("SkyvaneFake_LastValues")))
            f(&v[0], &v[1], &v[2]);
        return v;
    }
    QWidget *Window()
    {
        auto f = reinterpret_cast<QWidget *(*)()>(m_lib.resolve("SkyvaneFake_Window"));
        return f ? f() : nullptr;
    }

private:
    QLibrary m_lib;
};

class DebugProbe {
public:
    explicit DebugProbe(const QString &folder) : m_lib(folder + "libSVOGL_Debug.so") {}
    int Calls(const char *entry)
    {
        auto f = reinterpret_cast<int (*)(const char *)>(m_lib.resolve("SvoglDebugFake_Calls"));
        return f ? f(entry) : -2;
    }
    // Resolves Calls of a stand-in of the main library loaded as the variant.
    int SkyvaneCalls(const char *entry)
    {
        auto f = reinterpret_cast<int (*)(const char *)>(m_lib.resolve("SkyvaneFake_Calls"));
        return f ? f(entry) : -2;
    }
    std::array<std::int16_t, 12> LastValues()
    {
        std::array<std::int16_t, 12> v{};
        if (auto f = reinterpret_cast<void (*)(std::int16_t *)>(m_lib.resolve("SvoglDebugFake_LastValues")))
            f(v.data());
        return v;
    }

private:
    QLibrary m_lib;
};

// Restores the real program folder after each test.
class ProgramFolderTest : public ::testing::Test {
protected:
    void TearDown() override { MovedProgramFolder().reset(); }
};

} // namespace hub3d
