#include "Application.h"
#include "Startup.h"

int main(int argc, char *argv[])
{
    startup::TApplication app(argc, argv);
    startup::PrepareProgram();
    return startup::RunProgram();
}
