#pragma once

#include <QGroupBox>
#include <QString>
#include <QStringList>

#include "XFont.h"

class QEnterEvent;
class QPaintEvent;

// A group box meant to hold radio buttons made from Items. Unfinished: no
// buttons are made, the hover font is only kept, and hovering changes nothing
// on screen but raises the two events.
class TXRadioGroup : public QGroupBox {
  Q_OBJECT

public:
  explicit TXRadioGroup(QWidget *parent = nullptr);

  QStringList Items;

  QString Caption() const { return FCaption; }
  void SetCaption(const QString &caption);

  // Font: the caption font.
  virtual void SetFont(const TXFont &font);
  virtual TXFont GetFont() const;
  // HotFont: navy at creation; kept only.
  virtual void SetHotFont(const TXFont &font);
  virtual TXFont GetHotFont() const;
  // Ignores the count and turns the box red.
  virtual void SetButtonCount(int count);

signals:
  void OnMouseEnter(QObject *sender);
  void OnMouseLeave(QObject *sender);

protected:
  void paintEvent(QPaintEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  QString FCaption;
  TXFont FFont;
  TXFont FHotFont;
};
