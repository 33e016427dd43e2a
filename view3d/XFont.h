#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// A font as the hover controls handle it: the face and style together with the
// text colour, so that a hover look swaps both at once.
struct TXFont {
  QFont Font;
  QColor Color;

  // The font and text colour a widget shows now.
  static TXFont Of(const QWidget *widget);
  // Gives the widget this font and text colour.
  void ApplyTo(QWidget *widget) const;

  bool operator==(const TXFont &other) const { return Font == other.Font && Color == other.Color; }
};

// The colours the hover controls use.
namespace xcolors {
inline const QColor Navy(0, 0, 128);
inline const QColor Blue(0, 0, 255);
inline const QColor Purple(128, 0, 128);
inline const QColor Red(255, 0, 0);
} // namespace xcolors
