/*
 * Tests a translator that looks texts up in Language_XX.dat in the program folder and turns
 * windows' captions, hints, lines and items into their translations. It collects every
 * untranslated text, with its context, in a unit shared per build, and writes that unit to
 * Language_unknown_XX.log when the translator goes. Each test uses a fresh temporary folder as the
 * program folder, with user folders placed below it. A translator is built with an owner, a build
 * and a unit, and set up with SetForceLang, SetActive, SetWriteLog, SetLogTextOnly or SetStrings.
 * OpenFiles or TranslateForm then opens the files, and GetText or GetString look texts up.
 */
#include "common/translation/MultiLang.h"
#include "platform/Cp1252.h"
#include "platform/ProgramFolder.h"

#include "../support/PrintQString.h"
#include "../support/PrivateUserFolders.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using Build = TMultiLang::Build;

// A control of our own with a plain string list, like a radio group's items.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
public:
    using QGroupBox::QGroupBox;
    // The Items property makes the list reachable by name; the tests expect each item looked up
    // and missing ones logged under "<name>.Items".
    QStringList items() const { return m_items; }
    void setItems(const QStringList &items) { m_items = items; }
private:
    QStringList m_items;
};

namespace {

// Widgets need one QApplication, so it is made once per process and reused by every suite.
void ensureApp()
{
    if (QApplication::instance())
        return;
    // Static because QApplication keeps referring to argc and argv for as long as it exists.
    static int argc = 1;
    static char name[] = "tst_MultiLang";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the process ends
    QLocale::setDefault(QLocale::c()); // as the program does
}

// The exact bytes a log file starts with: CRLF line ends, and the $ and ~ markers that stand for
// line breaks inside logged texts.
const QByteArray kHeader = "Unknown text - please copy to languagefile and translate...\r\n"
                           "$ = LF, ~ = CR\r\n"
                           "-----------------------------------------------------------\r\n";

// The same three header lines without line breaks, as they sit at the start of a unit's
// unknownTexts.
QStringList headerLines()
{
    return {QStringLiteral("Unknown text - please copy to languagefile and translate..."),
            QStringLiteral("$ = LF, ~ = CR"), QString(59, QLatin1Char('-'))};
}

// Builds one expected log entry. Named contexts are padded to 40 characters, but the code-text
// context is not. Program builds use ": " and Routedesk builds use ":". For example,
// ("FSmall::Caption", "Small") gives "FSmall::Caption" plus 25 blanks, then ": Small = ".
QString logLine(const QString &context, const QString &text, Build build = Build::Program)
{
    const QString ctx = context == TMultiLang::TextContext ? context : context.leftJustified(40);
    return ctx + (build == Build::Routedesk ? ":" : ": ") + text + " = ";
}

class MultiLangTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApp(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Built only after the folder is known to be valid. Declared after m_dir, so it is
        // destroyed before the temporary folder is removed.
        m_folders.emplace(m_dir.filePath("user"));
        // Makes the temporary folder the program folder; the tests expect language files and logs
        // directly in it.
        m_programFolder.emplace(m_dir.path());
    }

    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A missing file also reads as empty, so tests that must tell the two apart list the folder
    // instead.
    QByteArray readFile(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    std::optional<PrivateUserFolders> m_folders;
    std::optional<platform::ScopedProgramFolder> m_programFolder;
    // What this test's translators share, one per build.
    TMultiLang::Unit m_units[2];
    TMultiLang::Unit &unit(Build build = Build::Program) { return m_units[build == Build::Routedesk ? 1 : 0]; }
};

// ---------------------------------------------------------------- look-up

TEST_F(MultiLangTest, LookUpFollowsTheLanguageFileRules)
{
    // 254 letters plus " TAIL" is 259 characters. Cutting to 255 leaves the letters and a trailing
    // blank, and trimming drops the blank.
    const QByteArray longValue = QByteArray(254, 'a') + " TAIL";
    // Values are read as Windows-1252: 0x80 is the euro sign, 0xFC is ü and 0xDF is ß. CRLF, a
    // lone LF and a lone CR each end a line.
    writeFile("Language_DE.dat",
              "Comment line without an equals sign\r\n"
              "Connected.$~ = Verbunden.$~\r\n"
              "A = B = C\r\n"
              " Empty =   \r\n"
              "Hello = Hallo\r\n"
              "\tPadded key \t=\t padded value \x01\r\n"
              "Dup = One\r\n"
              "Dup = Two\r\n"
              "Long=" + longValue + "\r\n"
              "Euro = 5 \x80\n"              // LF alone ends a line too
              "Gruss = Gr\xfc\xdf" "e\r"     // and CR alone
              "Last = Ende");                // no line break at the end

    // No owner, so the translator lives only as long as this scope.
    TMultiLang ml(nullptr, Build::Program, &unit());
    // A lowercase code still names Language_DE.dat.
    ml.SetForceLang("de");
    ml.OpenFiles();
    ASSERT_TRUE(ml.FilesOpened);

    struct Case { QString text; QString translation; };
    const Case cases[] = {
        {"Connected.\n\r", "Verbunden.\n\r"},
        {"A", "B = C"},                       // split at the first "=" only
        {"Empty", ""},                        // empty value counts as missing
        {"Hello", "Hallo"},
        {"hello", ""},                        // keys are case-sensitive
        {"Padded key", "padded value"},       // blanks and control characters trimmed
        {" Padded key", ""},                  // the text itself is not trimmed
        {"Dup", "One"},                       // first matching line wins
        {"Long", QString(254, 'a')},          // cut to 255 characters, then trimmed
        {"Euro", QString::fromUtf8("5 €")},   // Windows-1252
        {"Gruss", QString::fromUtf8("Grüße")},
        {"Last", "Ende"},
        {"Comment line without an equals sign", ""},
        {"", ""},
    };
    // GetString yields an empty string for a missing text; GetText falls back to the text itself.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ml.GetString(c.text), c.translation);
        EXPECT_EQ(ml.GetText(c.text), c.translation.isEmpty() ? c.text : c.translation);
    }

    // Only texts with no usable value are logged, each once and in the order first asked. The
    // empty text is never logged.
    EXPECT_EQ(unit().unknownTexts,
              (headerLines() + QStringList{logLine(TMultiLang::TextContext, "Empty"),
                                          logLine(TMultiLang::TextContext, "hello"),
                                          logLine(TMultiLang::TextContext, " Padded key"),
                                          logLine(TMultiLang::TextContext, "Comment line without an equals sign")}));
}

TEST_F(MultiLangTest, GetTextFindsNothingBeforeTheFileIsOpened)
{
    writeFile("Language_DE.dat", "Start = Los\r\n");
    {
        TMultiLang ml(nullptr, Build::Program, &unit());
        ml.SetForceLang("DE");
        // Before the files are opened the text comes back unchanged, but it is remembered as
        // unknown.
        EXPECT_EQ(ml.GetText("Start"), "Start");
        QWidget window;
        window.setObjectName("FEmpty");
        // Translating a window opens the files as a side effect, so the next look-up finds the
        // value.
        ml.TranslateForm(&window);
        EXPECT_EQ(ml.GetText("Start"), "Los");
    }
    // The early text lands behind the header, not in front of it.
    EXPECT_EQ(readFile("Language_unknown_DE.log"), kHeader + "# TEXT #: Start = \r\n");
}

// ---------------------------------------------------------------- the log

TEST_F(MultiLangTest, LogFileHoldsEachUntranslatedTextOnce)
{
    writeFile("Language_DE.dat", "Known = Bekannt\r\n");
    {
        TMultiLang ml(nullptr, Build::Program, &unit());
        ml.SetForceLang("de");
        ml.OpenFiles();
        // The first group looks like numbers and is never logged: an optional sign, digits with an
        // optional dot and exponent, and surrounding blanks (a tab counts against it). The second
        // and third groups are logged. Texts that differ only in letter case are logged once,
        // under the first spelling.
        const char *texts[] = {
            "Known", "First\nSecond\r", "Hello", "HELLO", "hello",
            "3.14", " 42 ", "-1e3", "+.5", "7.", "-", "",   // never logged
            "  1.E+07  ", ".5e-2", "0",
            "3,14", "1.2.3", "12 kg", "e5", ".",               // not numbers
            "1e", "2e+", "+-1", "1 2", "\t3", "-.", "4e5.",
            "\xc3\x84RGER", "\xc3\xa4rger",   // the same text once
        };
        for (const char *t : texts)
            EXPECT_EQ(ml.GetText(QString::fromUtf8(t)), QString::fromUtf8(t) == "Known" ? "Bekannt" : t);
        // Only the log matters here: it must hold this text as Windows-1252 bytes.
        ml.GetText(QString::fromUtf8("Größe €"));
    }
    // A LF inside a text is written as $ and a CR as ~, which matches the header's legend.
    EXPECT_EQ(readFile("Language_unknown_DE.log"),
              kHeader +
                  "# TEXT #: First$Second~ = \r\n"
                  "# TEXT #: Hello = \r\n"
                  "# TEXT #: 3,14 = \r\n"
                  "# TEXT #: 1.2.3 = \r\n"
                  "# TEXT #: 12 kg = \r\n"
                  "# TEXT #: e5 = \r\n"
                  "# TEXT #: . = \r\n"
                  "# TEXT #: 1e = \r\n"
                  "# TEXT #: 2e+ = \r\n"
                  "# TEXT #: +-1 = \r\n"
                  "# TEXT #: 1 2 = \r\n"
                  "# TEXT #: \t3 = \r\n"
                  "# TEXT #: -. = \r\n"
                  "# TEXT #: 4e5. = \r\n"
                  "# TEXT #: \xc4RGER = \r\n"
                  "# TEXT #: Gr\xf6\xdf" "e \x80 = \r\n");
}

TEST_F(MultiLangTest, LogTextOnlyKeepsWindowTextsOutOfTheLog)
{
    for (bool textOnly : {true, false}) {
        SCOPED_TRACE(textOnly);
        // Each pass starts from an empty unit, so the two passes' entries cannot mix.
        unit() = {};
        QWidget window;
        window.setObjectName("FSmall");
        window.setWindowTitle("Small");
        auto *button = new QPushButton("Go", &window);
        button->setObjectName("B1");

        TMultiLang ml(nullptr, Build::Program, &unit());
        ml.SetLogTextOnly(textOnly);
        ml.TranslateForm(&window);
        ml.GetText("Code text");

        QStringList expected = headerLines();
        // With window texts logged too, the title goes under "<form>::Caption" and a named child's
        // text under "<form>::<name>.Caption".
        if (!textOnly)
            expected << logLine("FSmall::Caption", "Small") << logLine("FSmall::B1.Caption", "Go");
        expected << logLine(TMultiLang::TextContext, "Code text");
        EXPECT_EQ(unit().unknownTexts, expected);
    }
}

TEST_F(MultiLangTest, ActiveAndLogActiveGateTheWork)
{
    {   // Inactive: windows stay as they are, nothing is written at the end.
        TMultiLang ml(nullptr, Build::Program, &unit());
        // Switched off before any file is opened, so the language file written next is never read.
        ml.SetActive(false);
        QWidget window;
        window.setObjectName("FSmall");
        window.setWindowTitle("Small");
        writeFile("Language_EN.dat", "Small = Klein\r\n");
        ml.SetForceLang("en");
        ml.TranslateForm(&window);
        EXPECT_EQ(window.windowTitle(), "Small");
        // Even an explicit OpenFiles opens nothing while inactive.
        EXPECT_FALSE(ml.FilesOpened);
        ml.OpenFiles();
        ml.GetText("Lost");
    }
    EXPECT_FALSE(QFile::exists(path("Language_unknown_EN.log")));

    unit() = {};
    {   // Log off: nothing is collected, nothing written.
        TMultiLang ml(nullptr, Build::Program, &unit());
        ml.SetForceLang("en");
        // The unit still gets its header lines, but no text is added and no log file is made.
        ml.SetWriteLog(false);
        ml.OpenFiles();
        EXPECT_EQ(ml.GetText("Lost"), "Lost");
        EXPECT_EQ(unit().unknownTexts, headerLines());
    }
    EXPECT_FALSE(QFile::exists(path("Language_unknown_EN.log")));
}

// ---------------------------------------------------------------- language code

TEST_F(MultiLangTest, ForcedLanguageNamesTheFiles)
{
    const QString sys = TMultiLang::SystemLanguageCode();
    ASSERT_EQ(sys.size(), 2);
    struct Case { QString force; QString code; };
    // The first two characters are used, upper-cased, only when both are ASCII letters. Anything
    // else, including path pieces and non-ASCII letters, falls back to the system code.
    const Case cases[] = {
        {"de", "DE"}, {"Deutsch", "DE"}, {"fR", "FR"},
        // Anything that is not two letters falls back to the system's language.
        {"", sys}, {"d", sys}, {"1x", sys}, {"../evil", sys}, {"d/", sys},
        {QString::fromUtf8("ßx"), sys}, {QString::fromUtf8("é"), sys},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.force.toStdString());
        // Each case starts with an empty folder and unit, so the folder listing below sees only
        // this case's files.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        unit() = {};
        {
            TMultiLang ml(nullptr, Build::Program, &unit());
            ml.SetForceLang(c.force);
            ml.OpenFiles();
            ASSERT_TRUE(ml.FilesOpened);
            EXPECT_EQ(unit().langFileName, path("Language_" + c.code + ".dat"));
            EXPECT_EQ(unit().logFileName, path("Language_unknown_" + c.code + ".log"));
            // Once the files are open, the file names are fixed; a later forced language has no
            // effect.
            ml.SetForceLang("it"); // too late: the files are open
            ml.OpenFiles();
            EXPECT_EQ(unit().langFileName, path("Language_" + c.code + ".dat"));
        }
        // A missing language file is created empty; the log sits beside it.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files, QDir::Name),
                  (QStringList{"Language_" + c.code + ".dat", "Language_unknown_" + c.code + ".log"}));
        EXPECT_TRUE(readFile("Language_" + c.code + ".dat").isEmpty());
        // A log is written even with no unknown texts; it then holds only the header.
        EXPECT_EQ(readFile("Language_unknown_" + c.code + ".log"), kHeader);
    }
}

TEST_F(MultiLangTest, UnreadableLanguageFileIsTriedAgainLater)
{
    // Opening fails here, and the failure must leave FilesOpened false so the next window can try
    // again.
    ASSERT_TRUE(QDir().mkpath(path("Language_DE.dat"))); // a folder cannot be read as a file
    TMultiLang ml(nullptr, Build::Program, &unit());
    ml.SetForceLang("de");
    QWidget window;
    window.setObjectName("FSmall");
    window.setWindowTitle("Small");
    ml.TranslateForm(&window);
    EXPECT_FALSE(ml.FilesOpened);
    EXPECT_EQ(window.windowTitle(), "Small");
    EXPECT_EQ(ml.GetText("Small"), "Small");

    ASSERT_TRUE(QDir().rmdir(path("Language_DE.dat")));
    writeFile("Language_DE.dat", "Small = Klein\r\n");
    // The second TranslateForm retries the open and now translates the title.
    ml.TranslateForm(&window);
    EXPECT_TRUE(ml.FilesOpened);
    EXPECT_EQ(window.windowTitle(), "Klein");
}

// ---------------------------------------------------------------- windows

struct TestWindow
{
    QWidget window;
    QMenu *file = nullptr;
    QAction *open = nullptr, *exit = nullptr, *unnamedAction = nullptr;
    QGroupBox *group = nullptr;
    QPushButton *button = nullptr, *nameless = nullptr, *longName = nullptr;
    QCheckBox *check = nullptr;
    QLabel *label = nullptr;
    QLineEdit *edit = nullptr, *number = nullptr;
    QPlainTextEdit *memo = nullptr;
    QComboBox *combo = nullptr;
    TRadioGroup *radio = nullptr;
    QTabWidget *tabs = nullptr;

    // Builds one window with a named control of each kind the translator handles, plus an unnamed
    // button and an unnamed action. Window, tooltip, action and check-box texts with no dictionary
    // line must show up in the log.
    TestWindow()
    {
        // Returns the object it names, so each control can be created, named and stored in one
        // line.
        auto named = [](auto *object, const char *name) {
            object->setObjectName(name);
            return object;
        };
        window.setObjectName("FTest");
        window.setWindowTitle("Main Window");
        window.setToolTip("Window hint");
        auto *layout = new QVBoxLayout(&window);

        auto *menuBar = named(new QMenuBar(&window), "MainMenu1");
        file = named(new QMenu("&File", menuBar), "File1");
        menuBar->addMenu(file);
        open = named(new QAction("&Open...", file), "Open1");
        exit = named(new QAction("E&xit", file), "Exit1");
        exit->setToolTip("Leaves the program");
        file->addAction(open);
        file->addAction(exit);
        unnamedAction = file->addAction("Unnamed entry");

        group = named(new QGroupBox("Options", &window), "GroupBox1");
        layout->addWidget(group);
        button = named(new QPushButton("Start", group), "Button1");
        button->setToolTip("Starts it");
        check = named(new QCheckBox("Verbose", group), "CheckBox1");
        auto *panel = named(new QWidget(group), "Panel1");
        label = named(new QLabel("Speed:", panel), "Label1");
        edit = named(new QLineEdit("Hello", panel), "Edit1");
        number = named(new QLineEdit("3.14", panel), "EditNumber");

        memo = named(new QPlainTextEdit(&window), "Memo1");
        // "Second line" translates to a value holding $, so that one line becomes two.
        memo->setPlainText("First line\nSecond line\nUnknown line");
        layout->addWidget(memo);
        combo = named(new QComboBox(&window), "ComboBox1");
        combo->addItems({"Red", "Green"});
        layout->addWidget(combo);
        radio = named(new TRadioGroup("Mode", &window), "RadioGroup1");
        radio->setItems({"Alpha", "Beta"});
        layout->addWidget(radio);
        tabs = named(new QTabWidget(&window), "PageControl1");
        tabs->addTab(named(new QWidget, "TabSheet1"), "General");
        layout->addWidget(tabs);
        nameless = new QPushButton("Nameless", &window);
        layout->addWidget(nameless);
        // Its 46-character context is longer than the 40-character padding, so its log entry is
        // written out literally.
        longName = named(new QPushButton("Stop", &window), "BStopTheTransferAndCloseThePort");
        layout->addWidget(longName);
    }
};

class TranslateFormTest : public MultiLangTest
{
protected:
    void SetUp() override
    {
        // Stops this SetUp if the base fixture failed, before it writes into a folder that may not
        // exist.
        ASSERT_NO_FATAL_FAILURE(MultiLangTest::SetUp());
        // Only Exit1's caption and hint, Verbose, Unknown line, Beta, Green and Stop lack lines
        // here. "\xd6" is Ö in Windows-1252.
        writeFile("Language_DE.dat",
                  "Main Window = Hauptfenster\r\n"
                  "&File = &Datei\r\n"
                  "&Open... = \xd6&ffnen...\r\n"
                  "Unnamed entry = Unbenannt\r\n"
                  "Options = Optionen\r\n"
                  "Start = Los\r\n"
                  "Starts it = Startet es\r\n"
                  "Speed: = Tempo:\r\n"
                  "Hello = Hallo\r\n"
                  "First line = Erste Zeile\r\n"
                  "Second line = Zweite$Zeile\r\n"
                  "Red = Rot\r\n"
                  "Mode = Modus\r\n"
                  "Alpha = Alfa\r\n"
                  "General = Allgemein\r\n"
                  "Nameless = Namenlos\r\n");
    }

    // Translates a fresh window; returns the log lines behind the header.
    QStringList translate(TestWindow &w, Build build, const QStringList &properties = {})
    {
        // Created with the window as owner and not deleted here. The test of the log shows it
        // writes its log when that window is destroyed.
        auto *ml = new TMultiLang(&w.window, build, &unit(build));
        ml->SetLogTextOnly(false);
        ml->SetForceLang("de");
        if (!properties.isEmpty())
            ml->SetStrings(properties);
        ml->TranslateForm(&w.window);
        const QStringList log = unit(build).unknownTexts;
        EXPECT_EQ(log.mid(0, 3), headerLines());
        // Drops the three header lines, leaving only the unknown texts.
        return log.mid(3);
    }
};

TEST_F(TranslateFormTest, ProgramBuildTranslatesEveryNamedDescendant)
{
    TestWindow w;
    const QStringList log = translate(w, Build::Program);

    EXPECT_EQ(w.window.windowTitle(), "Hauptfenster");
    // No line for this text, so it stays and is logged under the window's Hint context.
    EXPECT_EQ(w.window.toolTip(), "Window hint");
    EXPECT_EQ(w.file->title(), "&Datei");
    EXPECT_EQ(w.open->text(), QString::fromUtf8("Ö&ffnen..."));
    EXPECT_EQ(w.exit->text(), "E&xit");
    EXPECT_EQ(w.group->title(), "Optionen");
    EXPECT_EQ(w.button->text(), "Los");
    EXPECT_EQ(w.button->toolTip(), "Startet es");
    EXPECT_EQ(w.label->text(), "Tempo:");
    EXPECT_EQ(w.edit->text(), "Hallo");
    // The translated value's $ became a line break, so the memo now has four lines.
    EXPECT_EQ(w.memo->toPlainText(), "Erste Zeile\nZweite\nZeile\nUnknown line");
    // Program builds leave combo box items alone.
    EXPECT_EQ(w.combo->itemText(0), "Red"); // combo lists stay as they are here
    EXPECT_EQ(w.radio->title(), "Modus");
    EXPECT_EQ(w.radio->items(), (QStringList{"Alfa", "Beta"}));
    EXPECT_EQ(w.tabs->tabText(0), "Allgemein");
    // Without a name there is nothing to key the log by: left alone.
    EXPECT_EQ(w.nameless->text(), "Nameless");
    EXPECT_EQ(w.unnamedAction->text(), "Unnamed entry");

    EXPECT_EQ(log, (QStringList{
                       logLine("FTest::Hint", "Window hint"),
                       logLine("FTest::Exit1.Caption", "E&xit"),
                       logLine("FTest::Exit1.Hint", "Leaves the program"),
                       logLine("FTest::CheckBox1.Caption", "Verbose"),
                       logLine("FTest::Memo1.Lines", "Unknown line"),
                       logLine("FTest::RadioGroup1.Items", "Beta"),
                       "FTest::BStopTheTransferAndCloseThePort.Caption: Stop = ",
                   }));
}

TEST_F(TranslateFormTest, RoutedeskBuildAlsoTranslatesComboItems)
{
    TestWindow w;
    const QStringList log = translate(w, Build::Routedesk);

    EXPECT_EQ(w.combo->itemText(0), "Rot");
    EXPECT_EQ(w.combo->itemText(1), "Green");
    EXPECT_EQ(w.button->text(), "Los");
    // Routedesk entries use ":" with no blank, and they add the untranslated combo item.
    EXPECT_EQ(log, (QStringList{
                       logLine("FTest::Hint", "Window hint", Build::Routedesk),
                       logLine("FTest::Exit1.Caption", "E&xit", Build::Routedesk),
                       logLine("FTest::Exit1.Hint", "Leaves the program", Build::Routedesk),
                       logLine("FTest::CheckBox1.Caption", "Verbose", Build::Routedesk),
                       logLine("FTest::Memo1.Lines", "Unknown line", Build::Routedesk),
                       logLine("FTest::ComboBox1.Items", "Green", Build::Routedesk),
                       logLine("FTest::RadioGroup1.Items", "Beta", Build::Routedesk),
                       "FTest::BStopTheTransferAndCloseThePort.Caption:Stop = ",
                   }));
    // The builds keep apart.
    EXPECT_TRUE(unit(Build::Program).unknownTexts.isEmpty());

    // Translators made without a unit share their build's unit of the
    // process; there too the builds keep apart.
    {
        // Built without a unit, both share the process-wide unit of their build, which
        // UnknownTexts reads back.
        TMultiLang routedesk(nullptr, Build::Routedesk);
        TMultiLang alsoRoutedesk(nullptr, Build::Routedesk);
        routedesk.GetText("Only in one build");
        alsoRoutedesk.GetText("Also only in one build");
    }
    const QStringList routedeskTexts = TMultiLang::UnknownTexts(Build::Routedesk);
    EXPECT_TRUE(routedeskTexts.contains(logLine(TMultiLang::TextContext, "Only in one build", Build::Routedesk)));
    EXPECT_TRUE(routedeskTexts.contains(logLine(TMultiLang::TextContext, "Also only in one build", Build::Routedesk)));
    // The case-insensitive match covers both texts at once.
    for (const QString &line : TMultiLang::UnknownTexts(Build::Program))
        EXPECT_FALSE(line.contains("only in one build", Qt::CaseInsensitive)) << line.toStdString();
}

TEST_F(TranslateFormTest, OnlyListedPropertiesAreTranslated)
{
    TestWindow w;
    // Only captions are translated; the lowercase name still selects the Caption texts.
    const QStringList log = translate(w, Build::Program, {"caption"});

    EXPECT_EQ(w.button->text(), "Los");
    EXPECT_EQ(w.button->toolTip(), "Starts it");
    EXPECT_EQ(w.memo->toPlainText(), "First line\nSecond line\nUnknown line");
    EXPECT_EQ(w.edit->text(), "Hello");
    EXPECT_EQ(w.radio->items(), (QStringList{"Alpha", "Beta"}));
    // The window's own title and hint are always looked up.
    EXPECT_EQ(log, (QStringList{
                       logLine("FTest::Hint", "Window hint"),
                       logLine("FTest::Exit1.Caption", "E&xit"),
                       logLine("FTest::CheckBox1.Caption", "Verbose"),
                       "FTest::BStopTheTransferAndCloseThePort.Caption: Stop = ",
                   }));
}

TEST_F(TranslateFormTest, LogIsWrittenWhenTheOwnerGoes)
{
    {
        TestWindow w;
        translate(w, Build::Program);
    }
    // Read only after the window's scope has ended.
    const QByteArray log = readFile("Language_unknown_DE.log");
    EXPECT_TRUE(log.startsWith(kHeader));
    EXPECT_TRUE(log.endsWith("FTest::BStopTheTransferAndCloseThePort.Caption: Stop = \r\n"));
}

// ---------------------------------------------------------------- system locale

// Run by extra test entries with a chosen locale in the environment.
TEST(SystemLocale, LanguageCodeFollowsTheSystemNotTheDefault)
{
    // Without this variable the system language is unknown, so the test skips.
    const QByteArray expected = qgetenv("EXPECT_SYSTEM_LANGUAGE");
    if (expected.isEmpty())
        GTEST_SKIP() << "needs a chosen locale";
    ensureApp();
    // A Japanese default locale proves the code reads the system locale and not QLocale's default.
    QLocale::setDefault(QLocale(QLocale::Japanese));
    EXPECT_EQ(TMultiLang::SystemLanguageCode(), QString::fromLatin1(expected));
    EXPECT_EQ(TMultiLang::LanguageCode(QString()), QString::fromLatin1(expected));
    // An unusable forced code also falls back to the system code.
    EXPECT_EQ(TMultiLang::LanguageCode("x"), QString::fromLatin1(expected));
    // Puts back the C default that every other test expects.
    QLocale::setDefault(QLocale::c());
}

} // namespace

#include "tst_MultiLang.moc"

