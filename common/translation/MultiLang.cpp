/*
 * Translates window texts from a language file and collects those it has no translation for.
 * OpenFiles picks "Language_XX.dat" by the forced or the system language, reads its lines once and
 * puts the log header in front of the unknown texts; TranslateForm and TranslateParts then walk a
 * window's components, bind each listed property to a read and a write, and look every text up
 * under a padded context. Misses go through WriteLog into a Unit, by default the process's one for
 * the build, and the destructor writes that list as a Windows-1252 log. A global translator serves
 * ProgramText and TranslateWindow.
 */
#include "MultiLang.h"

#include "LanguageText.h"

#include "platform/Cp1252.h"
#include "platform/FileSave.h"
#include "platform/ProgramFolder.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

#include <functional>

const QString TMultiLang::TextContext = QStringLiteral("# TEXT #");

namespace {

// leftJustified does not truncate, so a context longer than 40 characters stays whole.
constexpr int kContextWidth = 40;     // contexts are filled up with blanks to this width
constexpr char kLogLineBreak[] = "\r\n"; // the log is a Windows text file, like the language file
const QString kFallbackLanguage = QStringLiteral("EN");

const QStringList &logHeader()
{
    // The third line is 59 dashes.
    static const QStringList header{
        QStringLiteral("Unknown text - please copy to languagefile and translate..."),
        QStringLiteral("$ = LF, ~ = CR"),
        QString(59, QLatin1Char('-')),
    };
    return header;
}

bool startsWithHeader(const QStringList &lines)
{
    // Only an exact match of the first three lines counts.
    const QStringList &header = logHeader();
    if (lines.size() < header.size())
        return false;
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (lines[i] != header[i])
            return false;
    }
    return true;
}

// A text that reads as a whole as a floating-point number (point as decimal
// separator, blanks around it allowed): ^ *[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)? *$
// read by hand, as every untranslated text of every window passes here.
bool isNumber(const QString &text)
{
    const qsizetype n = text.size();
    const auto at = [&](qsizetype k) { return k < n ? text.at(k).unicode() : char16_t(0); };
    const auto digits = [&](qsizetype &k) {
        const qsizetype from = k;
        while (at(k) >= u'0' && at(k) <= u'9')
            ++k;
        return k - from;
    };
    qsizetype i = 0;
    while (at(i) == u' ')
        ++i;
    if (at(i) == u'+' || at(i) == u'-')
        ++i;
    // "12." passes with no digits after the point; a lone "." fails below.
    if (digits(i) > 0) {
        if (at(i) == u'.') {
            ++i;
            digits(i);
        }
    } else {
        if (at(i) != u'.')
            return false;
        ++i;
        if (digits(i) == 0)
            return false;
    }
    // An exponent counts only with a digit: for "1e", i stays before the "e" and the final check
    // fails.
    if (at(i) == u'e' || at(i) == u'E') {
        qsizetype k = i + 1;
        if (at(k) == u'+' || at(k) == u'-')
            ++k;
        if (digits(k) > 0)
            i = k;
    }
    while (at(i) == u' ')
        ++i;
    // " -3.5e2 " is a number; "1,5" is not.
    return i == n;
}

// The log's key: the line case-folded. Most texts are plain ASCII, where
// folding is A-Z to a-z.
QString foldedKey(const QString &line)
{
    // One non-ASCII character sends the whole line to Unicode case folding.
    for (const QChar c : line)
        if (c.unicode() >= 0x80)
            return line.toCaseFolded();
    QString key = line;
    for (QChar &c : key)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return key;
}

QString padContext(const QString &context)
{
    return context.leftJustified(kContextWidth, QLatin1Char(' '));
}

bool isQtClass(const QMetaObject *mo)
{
    const char *name = mo->className();
    // A class named "Q" and then a capital letter counts as Qt's.
    return name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z';
}

// One translatable property of a component: a single text is a list of one.
struct Binding
{
    QString name;
    std::function<QStringList()> read;
    std::function<bool(const QStringList &before, const QStringList &after)> write;
};

Binding textBinding(const QString &name, std::function<QString()> get,
                    std::function<void(const QString &)> set)
{
    // The write ignores `before` and always succeeds; an empty list writes an empty text.
    return {name, [get] { return QStringList{get()}; },
            [set](const QStringList &, const QStringList &after) {
                set(after.value(0));
                return true;
            }};
}

// The lines (blocks) of a memo; only the lines that changed are replaced, so
// the formatting of the others stays.
Binding documentBinding(const QString &name, QTextDocument *doc)
{
    return {name,
            [doc] {
                QStringList lines;
                for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
                    lines << b.text();
                return lines;
            },
            [doc](const QStringList &before, const QStringList &after) {
                // When the block count differs from what was read, nothing is written and the
                // caller stops this component.
                if (doc->blockCount() != before.size())
                    return false;
                // Backwards: a translation holding a line break adds blocks
                // behind the one it replaces, never in front of it.
                for (qsizetype i = before.size() - 1; i >= 0; --i) {
                    if (before[i] == after[i])
                        continue;
                    const QTextBlock block = doc->findBlockByNumber(int(i));
                    QTextCursor cursor(block);
                    // Selects the block's text without its end, so insertText replaces only that
                    // line.
                    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
                    cursor.insertText(after[i]);
                }
                return true;
            }};
}

QTabWidget *tabWidgetOfPage(QWidget *w)
{
    // A tab page's parent is the tab widget's internal QStackedWidget; indexOf confirms the widget
    // is a page.
    auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(w) >= 0 ? tabs : nullptr;
}

// The tool tip an action was given; Qt answers its text when it has none.
QString explicitToolTip(QAction *action)
{
    // A fresh action with the same texts shows Qt's derived tip; an equal tip yields an empty
    // text, which is neither looked up nor logged.
    QAction probe;
    probe.setText(action->text());
    probe.setIconText(action->iconText());
    const QString tip = action->toolTip();
    return tip == probe.toolTip() ? QString() : tip;
}

} // namespace

TMultiLang::Unit &TMultiLang::ProcessUnit(Build build)
{
    // Static, so every translator without a unit of its own shares one of the two for its build.
    static Unit units[2];
    return units[build == Build::Routedesk ? 1 : 0];
}

TMultiLang::TMultiLang(QObject *owner, Build build, Unit *unit)
    : QObject(owner)
    , m_build(build)
    , m_unit(unit ? *unit : ProcessUnit(build))
    , m_properties{QStringLiteral("Caption"), QStringLiteral("Hint"), QStringLiteral("Lines"),
                   QStringLiteral("Items"), QStringLiteral("Text")}
{
    // Each new translator clears the shared context.
    m_unit.logContext.clear();
}

TMultiLang::~TMultiLang()
{
    // Nothing is written while inactive or without logging, nor when OpenFiles never named a log.
    if (!m_active || !m_logActive)
        return;
    const Unit &u = m_unit;
    if (u.logFileName.isEmpty())
        return;
    QStringList lines = u.unknownTexts;
    // Texts logged before OpenFiles lack the header.
    if (!startsWithHeader(lines))
        lines = logHeader() + lines;
    QByteArray bytes;
    for (const QString &line : std::as_const(lines)) {
        bytes += platform::ToCp1252(line);
        bytes += kLogLineBreak;
    }
    // A failure is ignored: the log is a help, nothing more. It is never cut.
    platform::SaveFileWhole(u.logFileName, bytes);
}

QString TMultiLang::SystemLanguageCode()
{
    // The system's locale, never the default one: the program sets that to C.
    const QString code =
        QLocale::languageToCode(QLocale::system().language(), QLocale::ISO639Part1).left(2).toUpper();
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Z]{2}$"));
    // A language without a two-letter code gives no match and falls back to "EN".
    return twoLetters.match(code).hasMatch() ? code : kFallbackLanguage;
}

QString TMultiLang::LanguageCode(const QString &forceLanguage)
{
    // The code becomes part of a file name: only two letters pass.
    const QString code = forceLanguage.left(2);
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Za-z]{2}$"));
    if (twoLetters.match(code).hasMatch())
        return code.toUpper();
    return SystemLanguageCode();
}

void TMultiLang::OpenFiles()
{
    if (FilesOpened)
        return;
    Unit &u = m_unit;
    const QString code = LanguageCode(m_forceLanguage);
    const QString langName = QStringLiteral("Language_") + code + QStringLiteral(".dat");
    u.langFileName = platform::BesideProgramForRead(langName);
    // The log's name is set even when the language file then cannot be read.
    u.logFileName = platform::BesideProgramForWrite(QStringLiteral("Language_unknown_") + code + QStringLiteral(".log"));

    QStringList lines;
    // A dangling link counts as present, so it takes the read path and fails instead of being
    // created over.
    if (QFileInfo::exists(u.langFileName) || QFileInfo(u.langFileName).isSymLink()) {
        // A file there that cannot be read whole leaves the texts as they are.
        const std::optional<QStringList> read = translation::ReadLanguageFile(u.langFileName);
        // FilesOpened stays false, so the next call tries again.
        if (!read)
            return;
        lines = *read;
    } else {
        // No file: an empty one is created, so every text stays unknown and is logged.
        u.langFileName = platform::BesideProgramForWrite(langName);
        QFile file(u.langFileName);
        if (!file.open(QIODevice::WriteOnly))
            return;
    }
    LanguageLines = lines;
    // Texts collected before the files were opened stay behind the header.
    if (!startsWithHeader(u.unknownTexts))
        u.unknownTexts = logHeader() + u.unknownTexts;
    FilesOpened = true;
}

QString TMultiLang::GetString(const QString &key) const
{
    return translation::LookUpLanguageText(LanguageLines, key);
}

QString TMultiLang::GetText(const QString &text)
{
    const QString translated = GetString(text);
    if (!translated.isEmpty())
        return translated;
    // Logged under TextContext, which text-only logging keeps.
    m_unit.logContext = TextContext;
    WriteLog(text);
    return text;
}

void TMultiLang::WriteLog(const QString &text)
{
    if (!m_logActive || text.isEmpty() || text == QLatin1String("-"))
        return;
    Unit &u = m_unit;
    // With m_logTextOnly set, only texts from GetText are logged.
    if (m_logTextOnly && u.logContext != TextContext)
        return;
    if (isNumber(text))
        return;
    // Routedesk writes "ctx:text = ", other builds "ctx: text = ".
    const QString separator = m_build == Build::Routedesk ? QStringLiteral(":") : QStringLiteral(": ");
    const QString line = u.logContext + separator + translation::EscapeBreaks(text) + QStringLiteral(" = ");
    const QString key = foldedKey(line);
    // Lines differing only in letter case are logged once.
    if (u.unknownKeys.contains(key))
        return;
    u.unknownKeys.insert(key);
    u.unknownTexts << line;
}

bool TMultiLang::translateText(const QString &context, QString &text)
{
    m_unit.logContext = context;
    const QString translated = GetString(text);
    if (translated.isEmpty()) {
        WriteLog(text);
        return false;
    }
    text = translated;
    return true;
}

void TMultiLang::TranslateForm(QWidget *window)
{
    if (!m_active || !window)
        return;
    OpenFiles();

    const QString name = window->objectName();
    QString caption = window->windowTitle();
    // The window's own caption has the context "<name>::Caption", padded.
    if (translateText(padContext(name + QStringLiteral("::Caption")), caption))
        window->setWindowTitle(caption);
    QString hint = window->toolTip();
    if (translateText(padContext(name + QStringLiteral("::Hint")), hint))
        window->setToolTip(hint);

    // findChildren is recursive: nested components are reached too.
    const QList<QObject *> components = window->findChildren<QObject *>();
    for (QObject *component : components)
        translateObject(name, component);
}

void TMultiLang::TranslateParts(QWidget *window, const QList<QObject *> &parts)
{
    if (!m_active || !window)
        return;
    OpenFiles();
    const QString name = window->objectName();
    for (QObject *part : parts)
        translateObject(name, part);
}

void TMultiLang::translateObject(const QString &windowName, QObject *object)
{
    const QString name = object->objectName();
    // Unnamed components, Qt's internal "qt_" ones and translators are skipped.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || qobject_cast<TMultiLang *>(object))
        return;

    // Matches case-insensitively but returns the spelling in m_properties, which the context uses.
    auto listed = [this](const QString &property) {
        for (const QString &p : std::as_const(m_properties)) {
            if (p.compare(property, Qt::CaseInsensitive) == 0)
                return p;
        }
        return QString();
    };
    const QString caption = QStringLiteral("Caption");
    const QString hint = QStringLiteral("Hint");
    const QString items = QStringLiteral("Items");
    const QString lines = QStringLiteral("Lines");
    const QString textName = QStringLiteral("Text");

    QList<Binding> bindings;
    auto *widget = qobject_cast<QWidget *>(object);

    // Only the first matching kind gets a caption binding.
    if (!listed(caption).isEmpty()) {
        if (auto *b = qobject_cast<QAbstractButton *>(object))
            bindings << textBinding(caption, [b] { return b->text(); }, [b](const QString &s) { b->setText(s); });
        else if (auto *l = qobject_cast<QLabel *>(object))
            bindings << textBinding(caption, [l] { return l->text(); }, [l](const QString &s) { l->setText(s); });
        else if (auto *g = qobject_cast<QGroupBox *>(object))
            bindings << textBinding(caption, [g] { return g->title(); }, [g](const QString &s) { g->setTitle(s); });
        else if (auto *m = qobject_cast<QMenu *>(object))
            bindings << textBinding(caption, [m] { return m->title(); }, [m](const QString &s) { m->setTitle(s); });
        else if (auto *a = qobject_cast<QAction *>(object))
            bindings << textBinding(caption, [a] { return a->text(); }, [a](const QString &s) { a->setText(s); });
        else if (auto *d = qobject_cast<QDockWidget *>(object))
            bindings << textBinding(caption, [d] { return d->windowTitle(); },
                                    [d](const QString &s) { d->setWindowTitle(s); });
        else if (QTabWidget *tabs = widget ? tabWidgetOfPage(widget) : nullptr)
            bindings << textBinding(caption, [tabs, widget] { return tabs->tabText(tabs->indexOf(widget)); },
                                    [tabs, widget](const QString &s) { tabs->setTabText(tabs->indexOf(widget), s); });
    }
    if (!listed(hint).isEmpty()) {
        // Any widget's tip; an action's explicit tip only.
        if (widget)
            bindings << textBinding(hint, [widget] { return widget->toolTip(); },
                                    [widget](const QString &s) { widget->setToolTip(s); });
        else if (auto *a = qobject_cast<QAction *>(object))
            bindings << textBinding(hint, [a] { return explicitToolTip(a); }, [a](const QString &s) { a->setToolTip(s); });
    }
    // Combo items are translated only in the Routedesk build.
    if (!listed(items).isEmpty() && m_build == Build::Routedesk) {
        if (auto *c = qobject_cast<QComboBox *>(object)) {
            bindings << Binding{items,
                                [c] {
                                    QStringList texts;
                                    for (int i = 0; i < c->count(); ++i)
                                        texts << c->itemText(i);
                                    return texts;
                                },
                                [c](const QStringList &before, const QStringList &after) {
                                    if (c->count() != before.size())
                                        return false;
                                    for (int i = 0; i < c->count(); ++i) {
                                        if (before[i] != after[i])
                                            c->setItemText(i, after[i]);
                                    }
                                    return true;
                                }};
        }
    }
    if (!listed(lines).isEmpty()) {
        if (auto *p = qobject_cast<QPlainTextEdit *>(object))
            bindings << documentBinding(lines, p->document());
        else if (auto *t = qobject_cast<QTextEdit *>(object))
            bindings << documentBinding(lines, t->document());
    }
    if (!listed(textName).isEmpty()) {
        if (auto *e = qobject_cast<QLineEdit *>(object))
            bindings << textBinding(textName, [e] { return e->text(); }, [e](const QString &s) { e->setText(s); });
    }

    // Properties that our own classes declare (Qt's own are mapped above).
    const QMetaObject *mo = object->metaObject();
    const QMetaObject *qtBase = mo;
    // Finds the nearest Qt base; properties from its count onward belong to the classes derived
    // from it.
    while (qtBase && !isQtClass(qtBase))
        qtBase = qtBase->superClass();
    // Without a Qt base, every property is examined.
    for (int i = qtBase ? qtBase->propertyCount() : 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty prop = mo->property(i);
        const QString listedName = listed(QString::fromLatin1(prop.name()));
        if (listedName.isEmpty())
            continue;
        const int type = prop.metaType().id();
        // Only text and text-list properties are bound.
        if (type == QMetaType::QString) {
            bindings << Binding{listedName, [object, prop] { return QStringList{prop.read(object).toString()}; },
                                [object, prop](const QStringList &, const QStringList &after) {
                                    return prop.write(object, after.value(0));
                                }};
        } else if (type == QMetaType::QStringList) {
            bindings << Binding{listedName, [object, prop] { return prop.read(object).toStringList(); },
                                [object, prop](const QStringList &, const QStringList &after) {
                                    return prop.write(object, after);
                                }};
        }
    }

    // A button "BOk" in "Main" gives the context "Main::BOk.Caption".
    const QString prefix = windowName + QStringLiteral("::") + name + QLatin1Char('.');
    for (const Binding &binding : std::as_const(bindings)) {
        const QString context = padContext(prefix + binding.name);
        const QStringList before = binding.read();
        QStringList after = before;
        bool changed = false;
        for (QString &text : after)
            changed = translateText(context, text) || changed;
        // A property that cannot take its translation ends this component.
        if (changed && !binding.write(before, after))
            return;
    }
}

QString TMultiLang::LangFileName(Build build)
{
    // These read the process unit, not one handed to a constructor.
    return ProcessUnit(build).langFileName;
}

QString TMultiLang::LogFileName(Build build)
{
    return ProcessUnit(build).logFileName;
}

QStringList TMultiLang::UnknownTexts(Build build)
{
    return ProcessUnit(build).unknownTexts;
}

QString TMultiLang::LogContext(Build build)
{
    return ProcessUnit(build).logContext;
}

namespace {
// Set by SetProgramTranslator, which does not take ownership.
TMultiLang *g_programTranslator = nullptr;
}

TMultiLang *ProgramTranslator() { return g_programTranslator; }

QString ProgramText(const QString &text)
{
    // Without a translator the text is returned unchanged.
    return g_programTranslator ? g_programTranslator->GetText(text) : text;
}
void SetProgramTranslator(TMultiLang *translator) { g_programTranslator = translator; }

void TranslateWindow(QWidget *window)
{
    if (g_programTranslator && window)
        g_programTranslator->TranslateForm(window);
}

void TranslateWindowParts(QWidget *window, const QList<QObject *> &parts)
{
    if (g_programTranslator && window)
        g_programTranslator->TranslateParts(window, parts);
}

#include "moc_MultiLang.cpp"
