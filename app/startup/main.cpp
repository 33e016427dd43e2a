#include "Application.h"
#include "Startup.h"

int main(int argc, char *argv[])
{
    startup::TApplication app(argc, argv);
    startup::PrepareProgram();
    // This process's command line; modal windows, restarts and the serial
    // ports are the system's own.
    startup::ProgramStart start;
    start.environment = program::Environment::OfThisProcess();
    return startup::RunProgram(start);
}
