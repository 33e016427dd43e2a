#pragma once

// Helpers shared by the parameter-settings tests.
#include "settings/model/ParamEditorModel.h"
#include "settings/model/SettingsNeeds.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"

#include <QByteArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace settingstest {

inline QByteArray bytesOf(const settings::ParamSet &s) { return QByteArray(reinterpret_cast<const char *>(s.data()), int(s.size())); }
inline QByteArray bytesOf(const settings::MixerTable &m) { return QByteArray(reinterpret_cast<const char *>(m.data()), int(m.size())); }

inline void setBytes(settings::ParamSet &s, const QByteArray &b)
{
    for (int i = 0; i < int(s.size()) && i < b.size(); ++i)
        s[std::size_t(i)] = std::uint8_t(b[i]);
}

// Runs a Python 3 snippet; its standard output, trimmed. Fails the test when
// Python does not run.
inline QByteArray python(const QString &script, const QStringList &args = {}, const QByteArray &input = {})
{
    QProcess p;
    p.start(QStringLiteral(PYTHON_PROGRAM), QStringList{"-c", script} + args);
    EXPECT_TRUE(p.waitForStarted(10000)) << "python3 did not start";
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().trimmed();
}

// Names of the messages shown, in order ("caption: text").
inline QStringList shown(const platform::ScriptedDialogs &d)
{
    QStringList out;
    for (const auto &m : d.messages)
        out << m.caption + ": " + m.text;
    return out;
}

// A set whose every byte lies in what its control can show (lists as the
// first showing built them), so showing and storing it gives it back
// unchanged; bytes 0, 1 and the board-only bytes are random as well.
inline settings::ParamSet validSet(const settings::ParamEditorModel &model, quint32 seed)
{
    QRandomGenerator rng(seed);
    settings::ParamSet s{};
    for (auto &b : s)
        b = std::uint8_t(rng.bounded(256));
    auto pick = [&](int lo, int hi) { return std::uint8_t(rng.bounded(lo, hi + 1)); };
    for (int j = 0; j < 4; ++j)
        s[std::size_t(2 + j)] = pick(1, 16);
    for (int j = 4; j < 12; ++j)
        s[std::size_t(2 + j)] = pick(0, 32);
    for (int i = 0; i < settings::kValueCount; ++i) {
        const auto &c = model.ValueControls[std::size_t(i)];
        if (c.Kind == settings::ValueKind::List) {
            const int n = int(c.Items.size());
            s[std::size_t(15 + i)] = pick(0, n - 1);   // 248.. would come back as 255 minus itself
        }
    }
    s[40] = pick(0, 9);
    s[164] &= 0x1F;
    const QByteArray name = QByteArray("Set#") + QByteArray::number(seed % 1000);
    for (int i = 0; i < 12; ++i)
        s[std::size_t(167 + i)] = i < name.size() ? std::uint8_t(name[i]) : 0;
    return s;
}

// Names as a set or mixer name may hold them: every byte value but the
// terminating zero alone, at both edges of a full name and in the middle, and
// names with blanks or quotes at their edges.
inline std::vector<QByteArray> NamesOfEveryByte()
{
    std::vector<QByteArray> names{"ABCDEFGHIJ ", "Quad X ", " ", "   ", "\"Q\"", "'Q'", "\"\"", "a\"", "\"a", "'a\""};
    for (int b = 1; b < 256; ++b) {
        const QByteArray c(1, char(b));
        names.push_back(c);
        names.push_back(c + "ABCDEFGHI" + c);
        names.push_back("AB" + c + "CD");
    }
    return names;
}

// A name as it comes back from a file: a line feed cannot stand in a line of
// one and comes back as a blank.
inline QByteArray NameFromFile(QByteArray name) { return name.replace('\n', ' '); }

// A model without a link, its needs empty and its lists built as the
// editor's first showing builds them.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = std::make_unique<settings::ParamEditorModel>();
        model->FillShowLists();
        model->BuildFirstShowLists();
    }

    settings::ParamSet validSet(quint32 seed) const { return settingstest::validSet(*model, seed); }

    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<settings::ParamEditorModel> model;
};

} // namespace settingstest
