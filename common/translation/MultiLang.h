#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

// The translation component. Texts are keyed by the text as the program writes
// it; the language file "Language_XX.dat" beside the program maps them to the
// user's language. A window is translated once when it is created
// (TranslateForm), texts built in code when they are shown (GetText). Texts
// without a translation are collected and written, when the component is
// destroyed, into "Language_unknown_XX.log", ready to be copied into the
// language file and translated.
//
// Language file: Windows-1252 text, one entry per line, "key = value". A line
// is split at its first "="; key and value are trimmed of blanks and control
// characters, the value is cut to 255 characters first. "$" stands for a line
// feed, "~" for a carriage return. Lines without "=" are comments. Keys are
// compared exactly, the first matching line wins, an empty value counts as
// missing.
//
// Window texts: the window's title (Caption) and tool tip (Hint), then, for
// every named descendant of the window (menus and actions included), the
// listed properties mapped onto Qt:
//   Caption  text of buttons, labels and actions; title of group boxes and
//            menus; tab text of a tab page; title of a dock widget
//   Hint     tool tip (of an action only when one was set)
//   Lines    the lines of a QPlainTextEdit / QTextEdit
//   Items    the items of a combo box, in the Routedesk build only
//   Text     text of a QLineEdit
// Controls of our own take part through Q_PROPERTYs named like a listed
// property (case ignored): a QString property is translated as one text, a
// QStringList property line by line (a radio group's items, for example).
// Descendants without an object name, and Qt's own inner parts (names beginning
// with "qt_"), are left alone: they have no name to key the log by.
//
// All of it runs on the user-interface thread.
class TMultiLang : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool LogActive READ GetWriteLog WRITE SetWriteLog)
    Q_PROPERTY(bool Active READ GetActive WRITE SetActive)
    Q_PROPERTY(bool LogTextOnly READ GetLogTextOnly WRITE SetLogTextOnly)
    Q_PROPERTY(QStringList Properties READ GetStrings WRITE SetStrings)
    Q_PROPERTY(QString ForceLanguage READ GetForceLang WRITE SetForceLang)

public:
    // The program's build, and the one inside the Routedesk library: that one
    // also translates combo-box item lists and writes its log lines without a
    // blank behind the colon. Each build keeps its own unit state.
    enum class Build { Program, Routedesk };

    // What every translator of one build shares: the files the first one
    // opened, the texts without a translation and where the last was found.
    struct Unit {
        QString langFileName;
        QString logFileName;
        QStringList unknownTexts;
        // The log lines of unknownTexts, case folded: a text is looked up here
        // once per call, not compared with every line collected so far.
        QSet<QString> unknownKeys;
        QString logContext;
    };
    // The process's unit of a build, shared by every translator made without
    // one of its own.
    static Unit &ProcessUnit(Build build);

    // `unit`: the state this translator shares (nullptr: the process's unit of
    // its build). It must outlive the translator.
    explicit TMultiLang(QObject *owner = nullptr, Build build = Build::Program, Unit *unit = nullptr);
    // Writes the log when Active and LogActive are set; errors are ignored.
    ~TMultiLang() override;

    // The translation, or the text itself (noted in the log) when there is none.
    QString GetText(const QString &text);
    // The translation, or an empty text when there is none; nothing is logged.
    QString GetString(const QString &key) const;
    // Translates the window's title, tool tip and the listed properties of all
    // its named descendants. Does nothing unless Active.
    void TranslateForm(QWidget *window);
    // Translates parts made after their window was translated (its caption
    // and the parts it had then are left alone), in the given order.
    void TranslateParts(QWidget *window, const QList<QObject *> &parts);
    // Loads the language file once (creates it empty when missing) and prepares
    // the log. Errors are swallowed; FilesOpened then stays clear.
    void OpenFiles();
    // Adds one untranslated text, found at LogContext, to the log.
    void WriteLog(const QString &text);

    bool GetWriteLog() const { return m_logActive; }
    void SetWriteLog(bool on) { m_logActive = on; }
    bool GetActive() const { return m_active; }
    void SetActive(bool on) { m_active = on; }
    bool GetLogTextOnly() const { return m_logTextOnly; }
    void SetLogTextOnly(bool on) { m_logTextOnly = on; }
    QStringList GetStrings() const { return m_properties; }
    void SetStrings(const QStringList &names) { m_properties = names; }
    QString GetForceLang() const { return m_forceLanguage; }
    // Takes effect only while the language file has not been opened.
    void SetForceLang(const QString &code) { m_forceLanguage = code; }

    Build GetBuild() const { return m_build; }

    // The language file has been loaded.
    bool FilesOpened = false;
    // The lines of the language file, loaded once.
    QStringList LanguageLines;

    // The language code of a forced language: its first two characters in
    // capitals when they are two letters A-Z, else the system's code.
    static QString LanguageCode(const QString &forceLanguage);
    // The two-letter code (capitals) of the system's language, "EN" when the
    // system names none (the C locale, for example).
    static QString SystemLanguageCode();

    // The process's unit state of a build.
    static QString LangFileName(Build build = Build::Program);
    static QString LogFileName(Build build = Build::Program);
    static QStringList UnknownTexts(Build build = Build::Program);
    static QString LogContext(Build build = Build::Program);

    // Context of texts that come through GetText.
    static const QString TextContext;

private:
    void translateObject(const QString &windowName, QObject *object);
    bool translateText(const QString &context, QString &text);

    Build m_build;
    Unit &m_unit;
    bool m_logActive = true;
    bool m_active = true;
    bool m_logTextOnly = true;
    QStringList m_properties;
    QString m_forceLanguage;
};

// The program's translator (the main window's), for windows of every area to
// translate themselves at creation. Null until the main window made it.
TMultiLang *ProgramTranslator();
void SetProgramTranslator(TMultiLang *translator);
// A text in the program's language: the text itself while there is no translator.
QString ProgramText(const QString &text);
// Translates a window with the program's translator, when there is one.
void TranslateWindow(QWidget *window);
// The same for parts a window made after it was translated.
void TranslateWindowParts(QWidget *window, const QList<QObject *> &parts);
