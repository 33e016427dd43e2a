/*
 * Paints its own stored caption, in a stored font and colour, over what the group box draws, and
 * passes mouse entry and leaving on as signals.
 */
#include "Xradiogroup.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPalette>

TXRadioGroup::TXRadioGroup(QWidget *parent) : QGroupBox(parent)
{
  FFont = TXFont::Of(this);
  FHotFont = FFont;
  FHotFont.Color = xcolors::Navy;
}

void TXRadioGroup::SetCaption(const QString &caption)
{
  FCaption = caption;
  // Both setters repaint because the caption text and its font are used only by paintEvent.
  update();
}

void TXRadioGroup::SetFont(const TXFont &font)
{
  FFont = font;
  update();
}

TXFont TXRadioGroup::GetFont() const
{
  return FFont;
}

void TXRadioGroup::SetHotFont(const TXFont &font)
{
  FHotFont = font;
}

TXFont TXRadioGroup::GetHotFont() const
{
  return FHotFont;
}

void TXRadioGroup::SetButtonCount(int /*count*/)
{
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(backgroundRole(), xcolors::Red);
  setPalette(pal);
}

void TXRadioGroup::paintEvent(QPaintEvent *event)
{
  // The box is painted first, so the caption is drawn over it, aligned to the top-left corner of
  // the whole widget.
  QGroupBox::paintEvent(event);
  QPainter painter(this);
  painter.setFont(FFont.Font);
  painter.setPen(FFont.Color);
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, FCaption);
}

void TXRadioGroup::enterEvent(QEnterEvent *event)
{
  QGroupBox::enterEvent(event);
  emit OnMouseEnter(this);
}

void TXRadioGroup::leaveEvent(QEvent *event)
{
  QGroupBox::leaveEvent(event);
  emit OnMouseLeave(this);
}

#include "moc_Xradiogroup.cpp"
