/*
 * Copies a widget's font and the text colour of its foreground role into a TXFont, and applies
 * both back to a widget.
 */
#include "XFont.h"

#include <QPalette>
#include <QWidget>

TXFont TXFont::Of(const QWidget *widget)
{
  return TXFont{widget->font(), widget->palette().color(widget->foregroundRole())};
}

void TXFont::ApplyTo(QWidget *widget) const
{
  widget->setFont(Font);
  QPalette palette = widget->palette();
  palette.setColor(widget->foregroundRole(), Color);
  widget->setPalette(palette);
}
