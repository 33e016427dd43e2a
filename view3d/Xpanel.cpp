/*
 * Swaps a frame's background colour for the hover colour while the mouse is inside, and keeps the
 * colour it had on entry to put back on leaving.
 */
#include "Xpanel.h"

#include <QEnterEvent>
#include <QPalette>

#include "XFont.h"

TXPanel::TXPanel(QWidget *parent) : QFrame(parent)
{
  // Without automatic fill, the background-role colour set by SetColor would not be painted.
  setAutoFillBackground(true);
  FHotBackground = xcolors::Navy;
}

QColor TXPanel::Color() const
{
  return palette().color(backgroundRole());
}

void TXPanel::SetColor(const QColor &color)
{
  QPalette pal = palette();
  pal.setColor(backgroundRole(), color);
  setPalette(pal);
}

void TXPanel::enterEvent(QEnterEvent *event)
{
  QFrame::enterEvent(event);
  if (FHotTrack) {
    FNormalColor = Color();
    FNormalSaved = true;
    SetColor(FHotBackground);
    update();
  }
  emit OnMouseEnter(this);
}

void TXPanel::leaveEvent(QEvent *event)
{
  QFrame::leaveEvent(event);
  if (FHotTrack && FNormalSaved) {
    SetColor(FNormalColor);
    FNormalSaved = false;
    update();
  }
  emit OnMouseLeave(this);
}

#include "moc_Xpanel.cpp"
