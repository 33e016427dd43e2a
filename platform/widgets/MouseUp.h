#pragma once
// Mouse-up events on widgets that have no click signal of their own (labels,
// bars, plain buttons whose modifiers matter).
#include <QWidget>

#include <functional>

namespace platform {

using MouseUpHandler = std::function<void(Qt::MouseButton, Qt::KeyboardModifiers)>;

// Direct: the handler runs inside the release. Queued: it runs from the event
// loop afterwards, for handlers that wait or open modal windows while the
// widget must first finish its own release.
enum class MouseUpDelivery { Direct, Queued };

// Calls the handler on a release inside an enabled target; the filter lives
// as long as the target.
void OnMouseUp(QWidget *target, MouseUpHandler handler, MouseUpDelivery delivery = MouseUpDelivery::Direct);

} // namespace platform
