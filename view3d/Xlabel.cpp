/*
 * Hover and link behaviour for a label: entering saves the current look and applies the hover one,
 * leaving restores it, and a left release inside opens the address and marks it visited in purple.
 */
#include "Xlabel.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QUrl>

std::function<void(const QString &)> TXLabel::UrlOpener;

TXLabel::TXLabel(QWidget *parent) : QLabel(parent)
{
  FHotFont = TXFont::Of(this);
  FHotFont.Color = xcolors::Navy;
}

void TXLabel::SetFont(const TXFont &font)
{
  FHotFont = font;
}

TXFont TXLabel::GetFont() const
{
  return FHotFont;
}

void TXLabel::SetURL(const QString &url)
{
  FURL = url;

  // The normal look copies the hover font's bold, italic and strike-out, then is forced underlined
  // and navy; the hover font itself only gains blue and underline.
  TXFont normal = TXFont::Of(this);
  const QFont hot = FHotFont.Font;
  normal.Font.setBold(hot.bold());
  normal.Font.setItalic(hot.italic());
  normal.Font.setStrikeOut(hot.strikeOut());
  normal.Font.setUnderline(true);
  normal.Color = xcolors::Navy;
  normal.ApplyTo(this);

  FHotFont.Color = xcolors::Blue;
  FHotFont.Font.setUnderline(true);
}

void TXLabel::OpenURL(const QString &address)
{
  if (address.isEmpty())
    return;
  if (UrlOpener)
    UrlOpener(address);
  else
    QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

void TXLabel::enterEvent(QEnterEvent *event)
{
  QLabel::enterEvent(event);
  if (FHotTrack) {
    FNormalFont = TXFont::Of(this);
    FNormalSaved = true;
    FHotFont.ApplyTo(this);
    update();
  }
  if (FURL.isEmpty())
    unsetCursor();
  else
    setCursor(Qt::PointingHandCursor);
  emit OnMouseEnter(this);
}

void TXLabel::leaveEvent(QEvent *event)
{
  QLabel::leaveEvent(event);
  if (FHotTrack && FNormalSaved) {
    FNormalFont.ApplyTo(this);
    FNormalSaved = false;
    update();
  }
  emit OnMouseLeave(this);
}

void TXLabel::mouseReleaseEvent(QMouseEvent *event)
{
  // Replaces the label's own release handling: only a left release within the
  // label (right and bottom edges included) opens the address, which is then
  // shown as visited.
  if (event->button() != Qt::LeftButton)
    return;
  const QPoint at = event->position().toPoint();
  // Edges count as inside: on a 100 x 20 label a release at (100, 20) opens the address, but one
  // at (101, 0) does not.
  if (at.x() < 0 || at.x() > width() || at.y() < 0 || at.y() > height())
    return;
  if (FURL.isEmpty())
    return;
  OpenURL(FURL);
  // Purple also goes into the saved look, so the visited colour survives the restore that leaving
  // performs.
  FNormalFont.Color = xcolors::Purple;
  TXFont current = TXFont::Of(this);
  current.Color = xcolors::Purple;
  current.ApplyTo(this);
}

#include "moc_Xlabel.cpp"
