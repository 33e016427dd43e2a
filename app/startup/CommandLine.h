#pragma once

#include <QString>
#include <QStringList>

// What --help says about the program's command line.
namespace startup {

// Whether the arguments (the program's path first) ask for the options:
// -h or --help. The program's own switches ("/show_osd") are no options here.
bool HelpAsked(const QStringList &arguments);
// The options and switches, as --help prints them; the usage line names the
// program through the application object.
QString HelpText();

} // namespace startup
