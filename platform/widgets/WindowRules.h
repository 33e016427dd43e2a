#pragma once

class QWidget;

// Rules every window of the program follows, present and future, held by
// application-wide event filters. The program and the test runner install
// them once at start; calling it again does nothing more.
namespace platform {

void InstallWindowRules();

// The wheel over a control that it would change (a spin box, combo box,
// slider, dial or tab bar) changes it only while the control has the focus;
// otherwise the wheel scrolls the area or window around it. The focus comes
// from a click or Tab, never from the wheel.
bool TurnsOnWheel(const QWidget *widget);

} // namespace platform
