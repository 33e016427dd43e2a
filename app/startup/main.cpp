#include "Application.h"
#include "CommandLine.h"
#include "Startup.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    // --help answers on the terminal and ends, before any window system is
    // touched: it works without a display and shows no window.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (startup::HelpAsked(arguments)) {
        QCoreApplication names(argc, argv);
        std::fputs(qPrintable(startup::HelpText()), stdout);
        return 0;
    }
    startup::TApplication app(argc, argv);
    startup::PrepareProgram();
    // This process's command line; modal windows, restarts and the serial
    // ports are the system's own.
    startup::ProgramStart start;
    start.environment = program::Environment::OfThisProcess();
    return startup::RunProgram(start);
}
