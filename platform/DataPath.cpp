/*
 * Keeps the process-wide state for the data-path rule. Each guard saves the previous g_running in
 * m_outer and restores it when destroyed, so nested guards behave like a stack. g_modalLoops
 * counts the modal loops that are open.
 */
#include "DataPath.h"

#include <utility>

namespace platform {
namespace {
const char *g_running = nullptr;
ModalInDataPathHook g_hook;
int g_modalLoops = 0;
} // namespace

DataPathHandler::DataPathHandler(const char *name)
    : m_outer(std::exchange(g_running, name))
{
}

DataPathHandler::~DataPathHandler() { g_running = m_outer; }

OutsideDataPath::OutsideDataPath()
    : m_outer(std::exchange(g_running, nullptr))
{
}

OutsideDataPath::~OutsideDataPath() { g_running = m_outer; }

const char *RunningDataPathHandler() { return g_running; }

void ModalLoopStarting(const char *what)
{
    // A wait inside OutsideDataPath has cleared g_running, so a loop it opens is not reported.
    if (g_running && g_hook)
        g_hook(g_running, what);
}

ModalLoop::ModalLoop(const char *what)
{
    ModalLoopStarting(what);
    ++g_modalLoops;
}

ModalLoop::~ModalLoop() { --g_modalLoops; }

int ModalLoopsRunning() { return g_modalLoops; }

void SetModalInDataPathHook(ModalInDataPathHook hook) { g_hook = std::move(hook); }

} // namespace platform
