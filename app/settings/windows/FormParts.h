#pragma once

#include <QString>
#include <Qt>

class QComboBox;
class QProgressBar;
class QWidget;

// Helpers every page of the parameter editor is built with.
namespace settings::form {

// A caption through the translation; the classic "\r\n" line breaks show one break.
QString formText(const char *t);

// A live bar without text.
QProgressBar *bar(QWidget *parent, const QString &name, int min, int max, Qt::Orientation o);

// The selected item of a combo box, -1 for none. Typed text that differs from
// the picked item counts as no selection, as in the classic combo box.
int selectedIndex(const QComboBox *c);

// A value field's combo box as wide as its longest choice in the window's
// font, whenever the choices come, and never squeezed below that by its page
// (the page scrolls instead); at least some eight characters wide.
void fitComboToChoices(QComboBox *c);

} // namespace settings::form
