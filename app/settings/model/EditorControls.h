#pragma once

#include "ValueTable.h"

#include <QString>
#include <QStringList>

#include <vector>

// The state of the parameter editor's controls, without widgets: the window
// shows what these hold and writes the user's changes back into them.
namespace settings {

// How a combo box was set up by the editor's first showing.
enum class ComboStyle : std::uint8_t {
    Field,        // plain number field, no items (an up-down beside it when visible)
    BitMask,      // hidden number field edited through LED rows
    ChannelList,  // drop-down list without free text
    PotiList,     // poti items, free text allowed
};

// A combo box: an item list, the selected item (-1: none) and the text.
struct ComboControl {
    QString Name;
    ValueKind Kind = ValueKind::Number;   // its Tag
    bool Visible = true;
    ComboStyle Style = ComboStyle::PotiList;
    QStringList Items;
    int ItemIndex = -1;
    QString Text;

    // The up-down of a number field.
    bool HasUpDown = false;
    int UpDownMin = 0;
    int UpDownMax = 0;
    int UpDownStep = 1;
    int UpDownPosition = 0;

    // Selects item `index`; an index outside the list selects nothing and
    // empties the text.
    void Select(int index);
    // Shows a number: the text, no item selected; the up-down follows.
    void ShowNumber(int value);
    // Text typed by the user: no item stays selected.
    void SetText(const QString &text);
    // Empties the list (nothing selected).
    void ClearItems();
};

// A check box, radio button, looping arrow or LED: one state each.
struct CheckControl {
    QString Name;
    bool Checked = false;
};

} // namespace settings
