#pragma once

#include <QPushButton>

#include "XFont.h"

class QEnterEvent;

// A button that takes its hover font while the mouse is over it.
class TXBitBtn : public QPushButton {
  Q_OBJECT

public:
  explicit TXBitBtn(QWidget *parent = nullptr);

  // HotFont: a copy of the button's font in navy at creation.
  virtual void SetFont(const TXFont &font);
  virtual TXFont GetFont() const;

  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool on) { FHotTrack = on; }

  // Called by the mouse notifications; with HotTrack set they swap the normal
  // and the hover font and repaint at once.
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void Draw() {}

signals:
  void OnMouseEnter(QObject *sender);
  void OnMouseLeave(QObject *sender);

protected:
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  TXFont FHotFont;
  TXFont FNormalFont;
  bool FNormalSaved = false;
  bool FHotTrack = true;
};
