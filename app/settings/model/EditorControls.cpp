/*
 * Keeps a combo box's item index and text in step: only selecting a valid item leaves ItemIndex
 * other than -1.
 */
#include "EditorControls.h"

#include <algorithm>

namespace settings {

void ComboControl::Select(int index)
{
    if (index < 0 || index >= Items.size()) {
        ItemIndex = -1;
        Text.clear();
        return;
    }
    ItemIndex = index;
    Text = Items[index];
}

void ComboControl::ShowNumber(int value)
{
    ItemIndex = -1;
    Text = QString::number(value);
    if (HasUpDown)
        UpDownPosition = std::clamp(value, UpDownMin, UpDownMax);
}

void ComboControl::SetText(const QString &text)
{
    ItemIndex = -1;
    Text = text;
}

void ComboControl::ClearItems()
{
    Items.clear();
    ItemIndex = -1;
}

} // namespace settings
