#pragma once

#include "FieldRules.h"

#include <QStringView>

#include <vector>

// The pages of the parameter editor as data: each page's fields with their
// captions and rules, and its check boxes. The window lays the pages out from
// this table; the rules are read from it by field name.
namespace settings {

struct FieldRow {
    const char *name;
    const char *caption = "";
    const char *note = "";
    const char *labelName = "";   // the caption label's own name, where rules address it
    const char *noteName = "";    // the note label's own name
    FieldRule rule{};

    FieldRow With(const FieldRule &r) const
    {
        FieldRow f = *this;
        f.rule = r;
        return f;
    }
};

struct CheckRow {
    const char *name;
    const char *caption;
};

struct PageRow {
    const char *name;
    const char *caption;
    const char *master = "";         // check box above the panel
    const char *masterCaption = "";
    const char *panel = "";          // panel holding the fields (shown and hidden by the rules)
    std::vector<FieldRow> fields{};
    std::vector<CheckRow> checks{};
};

// The sixteen pages in page order. The Easy Setup, output and mixer pages lay
// themselves out; their rows hold only the name and caption.
const std::vector<PageRow> &EditorPages();

// Fields outside the page rows that have a rule of their own: the hidden bit
// masks and the Easy Setup page's fields.
const std::vector<FieldRow> &OwnLayoutFields();

// The row of a field, or nullptr.
const FieldRow *FindFieldRow(QStringView name);
// The rule of a field; a field without a row has the plain rule.
const FieldRule &FieldRuleOf(QStringView name);

} // namespace settings
