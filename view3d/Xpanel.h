/*
 * A frame whose background-role colour, read and set through Color, is swapped for HotBackground
 * while the mouse is over it.
 */
#pragma once

#include <QColor>
#include <QFrame>

class QEnterEvent;

// A panel that takes its hover background while the mouse is over it.
class TXPanel : public QFrame {
  Q_OBJECT

public:
  explicit TXPanel(QWidget *parent = nullptr);

  QColor Color() const;
  void SetColor(const QColor &color);

  QColor HotBackground() const { return FHotBackground; }
  void SetHotBackground(const QColor &color) { FHotBackground = color; }
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool on) { FHotTrack = on; }

signals:
  void OnMouseEnter(QObject *sender);
  void OnMouseLeave(QObject *sender);

protected:
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  QColor FHotBackground;
  QColor FNormalColor;
  bool FNormalSaved = false;
  // Off at creation, unlike the button and the label: hovering changes nothing until
  // SetHotTrack(true), though both signals still fire.
  bool FHotTrack = false;
};
