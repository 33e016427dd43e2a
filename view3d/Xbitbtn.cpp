/*
 * Entering saves the button's current font and colour and applies the hover one, leaving restores
 * them, and both raise their signal even with HotTrack off.
 */
#include "Xbitbtn.h"

#include <QEnterEvent>

TXBitBtn::TXBitBtn(QWidget *parent) : QPushButton(parent)
{
  FHotFont = TXFont::Of(this);
  FHotFont.Color = xcolors::Navy;
}

void TXBitBtn::SetFont(const TXFont &font)
{
  FHotFont = font;
}

TXFont TXBitBtn::GetFont() const
{
  return FHotFont;
}

void TXBitBtn::MouseEnter()
{
  if (FHotTrack) {
    FNormalFont = TXFont::Of(this);
    FNormalSaved = true;
    FHotFont.ApplyTo(this);
    repaint();
  }
  emit OnMouseEnter(this);
}

void TXBitBtn::MouseLeave()
{
  // Leaving restores only a font that entering saved, so if HotTrack is turned on while the mouse
  // is already over the button, leaving never applies the default-constructed FNormalFont.
  if (FHotTrack && FNormalSaved) {
    FNormalFont.ApplyTo(this);
    FNormalSaved = false;
    repaint();
  }
  emit OnMouseLeave(this);
}

void TXBitBtn::enterEvent(QEnterEvent *event)
{
  QPushButton::enterEvent(event);
  MouseEnter();
}

void TXBitBtn::leaveEvent(QEvent *event)
{
  QPushButton::leaveEvent(event);
  MouseLeave();
}

#include "moc_Xbitbtn.cpp"
