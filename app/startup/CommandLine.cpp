#include "CommandLine.h"

#include <QCommandLineParser>

namespace startup {

namespace {

// The switches are read where they act (the main window, the hub, the
// parameter editor, the port), in any case; the parser only lists them.
const char *const kSwitches =
    "A ground-station tool for Skyvane multicopters.\n"
    "\n"
    "Switches, in any case:\n"
    "  /lang_XX     the language of the texts, a two-letter code (/lang_DE)\n"
    "  /show_osd    opens the map window at start\n"
    "  /ext_update  shows the board address field for firmware updates\n"
    "  /debug_lang  the language log lists every untranslated text\n"
    "  /comp_io     one stop bit on the serial port (the whole argument)\n"
    "  /no_sv       enables the hub's \"-> ZUZUR\" and the parameter pages without\n"
    "               a parameter set (the whole argument)\n"
    "Qt's own options (-platform, -display, -style ...) apply as well.";

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Lists these options and ends.")};
    Parser()
    {
        parser.setApplicationDescription(QString::fromLatin1(kSwitches));
        parser.addOption(help);
        parser.addPositionalArgument(QStringLiteral("switches"), QStringLiteral("The switches above."),
                                     QStringLiteral("[switches...]"));
    }
};

} // namespace

bool HelpAsked(const QStringList &arguments)
{
    Parser p;
    // Anything the parser does not know (Qt's options among them) is the
    // program's business, not an error here.
    p.parser.parse(arguments);
    return p.parser.isSet(p.help);
}

QString HelpText()
{
    Parser p;
    return p.parser.helpText();
}

} // namespace startup
