#pragma once

#include <QString>

#include <functional>

// Start-up progress: window constructors report "Init <name>..." while the
// program creates its windows. The splash window listens while it exists.
namespace platform {

void ShowInitStep(int step, const QString &name);
// The listener (nullptr: reports go nowhere).
void SetInitStepReporter(std::function<void(int step, const QString &name)> reporter);

} // namespace platform
