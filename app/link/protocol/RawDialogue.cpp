/*
 * Keeps one program-wide nesting count of raw port dialogues and a list of watchers. Each scope
 * raises the count while it lives. Before calling the watchers, notify drops those whose context
 * object is gone.
 */
#include "RawDialogue.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace boardlink {
namespace {
int g_depth = 0;

struct Watcher {
    QPointer<QObject> context;
    std::function<void(bool)> onChange;
};
std::vector<Watcher> g_watchers;

void notify(bool active)
{
    std::erase_if(g_watchers, [](const Watcher &w) { return w.context.isNull(); });
    // A copy: a watcher may add another while it runs.
    const std::vector<Watcher> watchers = g_watchers;
    for (const Watcher &w : watchers)
        if (w.context && w.onChange)
            w.onChange(active);
}
} // namespace

bool RawDialogueActive() { return g_depth > 0; }

void WatchRawDialogue(QObject *context, std::function<void(bool active)> onChange)
{
    if (context)
        g_watchers.push_back({context, std::move(onChange)});
}

RawDialogueScope::RawDialogueScope()
{
    // Nested scopes call the watchers only at the outermost edges: when the depth goes from 0 to 1
    // and from 1 back to 0.
    if (++g_depth == 1)
        notify(true);
}

RawDialogueScope::~RawDialogueScope()
{
    if (--g_depth == 0)
        notify(false);
}

} // namespace boardlink
