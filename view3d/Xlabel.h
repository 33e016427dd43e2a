#pragma once

#include <functional>

#include <QLabel>
#include <QString>

#include "XFont.h"

class QEnterEvent;
class QMouseEvent;

// A label that takes its hover font while the mouse is over it and, with a web
// address set, opens that address when the left button is released over it.
class TXLabel : public QLabel {
  Q_OBJECT

public:
  explicit TXLabel(QWidget *parent = nullptr);

  // HotFont: a copy of the label's font in navy at creation.
  virtual void SetFont(const TXFont &font);
  virtual TXFont GetFont() const;

  QString URL() const { return FURL; }
  // Stores the address; the label then looks like a link (navy, underlined)
  // and its hover font becomes blue and underlined, for an empty address too.
  virtual void SetURL(const QString &url);

  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool on) { FHotTrack = on; }

  // Opens a non-empty address in the user's browser (through UrlOpener).
  static void OpenURL(const QString &address);

  // Where OpenURL sends an address; empty means the desktop's handler. Tests
  // put their own catcher here.
  static std::function<void(const QString &)> UrlOpener;

signals:
  void OnMouseEnter(QObject *sender);
  void OnMouseLeave(QObject *sender);

protected:
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  TXFont FHotFont;
  TXFont FNormalFont;
  bool FNormalSaved = false;
  bool FHotTrack = true;
  QString FURL;
};
