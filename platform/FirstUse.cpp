#include "FirstUse.h"

#include <QHash>

namespace platform {
namespace {
QHash<const void *, std::function<void()>> &builders()
{
    static QHash<const void *, std::function<void()>> b;
    return b;
}
} // namespace

void BuildOnFirstUse(const void *global)
{
    // Taken out first: a constructor that asks for its own window must not recurse.
    const std::function<void()> build = builders().take(global);
    if (build)
        build();
}

void SetFirstUseBuilder(const void *global, std::function<void()> build)
{
    if (build)
        builders().insert(global, std::move(build));
    else
        builders().remove(global);
}

} // namespace platform
