// The hover controls: the mouse's enter and leave swap fonts and backgrounds,
// and a label with an address opens it on a left release within its bounds.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStringList>

#include "Xbitbtn.h"
#include "Xlabel.h"
#include "Xpanel.h"
#include "Xradiogroup.h"

namespace {

// Sends the enter event straight to the widget at local (1, 1), with the matching global point, so
// the hover handling runs without a real mouse or a shown window.
void Enter(QWidget *w)
{
  QEnterEvent event(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
  QCoreApplication::sendEvent(w, &event);
}

void Leave(QWidget *w)
{
  QEvent event(QEvent::Leave);
  QCoreApplication::sendEvent(w, &event);
}

// A release of `button` with no button still held, at the local point `at`; the global point is
// mapped from it so that both agree.
void Release(QWidget *w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
  QMouseEvent event(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)), button, Qt::NoButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(w, &event);
}

// The text colour is the palette colour of the foreground role, which hover and address states
// change on the label.
QColor TextColor(const QWidget *w) { return w->palette().color(w->foregroundRole()); }

// Catches the addresses a label opens.
class HoverLabel : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Clicks land in Opened instead of opening anything. TearDown clears the hook again, since the
    // lambda holds this fixture and must not outlive it.
    TXLabel::UrlOpener = [this](const QString &url) { Opened << url; };
    Label.setText(QStringLiteral("Skyvane"));
    // The 80 by 20 size sets the bounds that the release cases below test against.
    Label.resize(80, 20);
  }
  void TearDown() override { TXLabel::UrlOpener = nullptr; }

  QStringList Opened;
  TXLabel Label;
};

TEST_F(HoverLabel, HoverFontComesAndGoesWithTheMouse)
{
  const QColor normal = TextColor(&Label);
  QSignalSpy entered(&Label, &TXLabel::OnMouseEnter);
  QSignalSpy left(&Label, &TXLabel::OnMouseLeave);

  Enter(&Label);
  EXPECT_EQ(TextColor(&Label), xcolors::Navy);
  // An unset WA_SetCursor means no cursor was ever set on the label.
  EXPECT_FALSE(Label.testAttribute(Qt::WA_SetCursor));  // no address: default cursor
  Leave(&Label);
  EXPECT_EQ(TextColor(&Label), normal);
  ASSERT_EQ(entered.count(), 1);
  ASSERT_EQ(left.count(), 1);
  // Both signals carry the sender as their first argument.
  EXPECT_EQ(entered.at(0).at(0).value<QObject *>(), &Label);
  EXPECT_EQ(left.at(0).at(0).value<QObject *>(), &Label);

  // Without an address a click opens nothing.
  Release(&Label, QPoint(5, 5));
  EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(HoverLabel, WithHotTrackOffTheFontStays)
{
  // With hot tracking off, entering still raises the signal but the text colour stays.
  Label.SetHotTrack(false);
  const QColor normal = TextColor(&Label);
  QSignalSpy entered(&Label, &TXLabel::OnMouseEnter);
  Enter(&Label);
  EXPECT_EQ(TextColor(&Label), normal);
  EXPECT_EQ(entered.count(), 1);
}

TEST_F(HoverLabel, AddressLooksLikeALinkAndOpensOnALeftReleaseInside)
{
  const QString url = QStringLiteral("https://example.invalid/skyvane");
  // Setting an address alone makes the label navy and underlined, while its hover font turns blue
  // and underlined.
  Label.SetURL(url);
  EXPECT_EQ(TextColor(&Label), xcolors::Navy);
  EXPECT_TRUE(Label.font().underline());
  EXPECT_EQ(Label.GetFont().Color, xcolors::Blue);
  EXPECT_TRUE(Label.GetFont().Font.underline());

  Enter(&Label);
  EXPECT_EQ(TextColor(&Label), xcolors::Blue);
  EXPECT_EQ(Label.cursor().shape(), Qt::PointingHandCursor);

  // Left releases just outside each edge (x -1 or 81, y 21) and a right release inside must open
  // nothing.
  const struct {
    QPoint At;
    Qt::MouseButton Button;
    bool Opens;
  } releases[] = {
      {QPoint(-1, 5), Qt::LeftButton, false},  {QPoint(81, 5), Qt::LeftButton, false},
      {QPoint(5, 21), Qt::LeftButton, false},  {QPoint(5, 5), Qt::RightButton, false},
      {QPoint(80, 20), Qt::LeftButton, true},  // right and bottom edges count as inside
  };
  for (const auto &r : releases) {
    SCOPED_TRACE(testing::Message() << r.At.x() << "," << r.At.y() << " button " << r.Button);
    // Cleared for each row so that every row sees only its own opening.
    Opened.clear();
    Release(&Label, r.At, r.Button);
    EXPECT_EQ(Opened, r.Opens ? QStringList{url} : QStringList{});
  }

  // Visited: purple now and after the mouse has left.
  EXPECT_EQ(TextColor(&Label), xcolors::Purple);
  Leave(&Label);
  EXPECT_EQ(TextColor(&Label), xcolors::Purple);
}

TEST(HoverPanel, BackgroundSwapsOnlyWithHotTrack)
{
  TXPanel panel;
  // The grey set here is what leaving must restore.
  panel.SetColor(Qt::gray);
  QSignalSpy entered(&panel, &TXPanel::OnMouseEnter);
  QSignalSpy left(&panel, &TXPanel::OnMouseLeave);

  // HotTrack is off by default: the colour stays, the events still come.
  EXPECT_FALSE(panel.HotTrack());
  Enter(&panel);
  EXPECT_EQ(panel.Color(), QColor(Qt::gray));
  Leave(&panel);
  EXPECT_EQ(entered.count(), 1);
  EXPECT_EQ(left.count(), 1);

  // Once hot tracking is on, entering paints navy and leaving brings back the grey set above.
  panel.SetHotTrack(true);
  Enter(&panel);
  EXPECT_EQ(panel.Color(), xcolors::Navy);
  Leave(&panel);
  EXPECT_EQ(panel.Color(), QColor(Qt::gray));
}

TEST(HoverButton, HotFontWhileHoveredUnlessHotTrackIsOff)
{
  TXBitBtn button;
  // TXFont::Of reads the font and colour the button shows now. The test treats GetFont as the
  // hover font, which is navy by default, and makes it bold so that it differs from the normal
  // font.
  const TXFont normal = TXFont::Of(&button);
  TXFont hot = button.GetFont();
  EXPECT_EQ(hot.Color, xcolors::Navy);
  hot.Font.setBold(true);
  button.SetFont(hot);
  QSignalSpy entered(&button, &TXBitBtn::OnMouseEnter);

  Enter(&button);
  EXPECT_EQ(TXFont::Of(&button), hot);
  Leave(&button);
  EXPECT_EQ(TXFont::Of(&button), normal);

  button.SetHotTrack(false);
  Enter(&button);
  EXPECT_EQ(TXFont::Of(&button), normal);
  // Both enters are counted, including the one after hot tracking was turned off.
  EXPECT_EQ(entered.count(), 2);
}

TEST(HoverRadioGroup, KeepsItsFontsAndOnlyRaisesEvents)
{
  TXRadioGroup group;
  TXFont font = group.GetFont();
  font.Font.setItalic(true);
  font.Color = Qt::darkGreen;
  // The font set here must come back unchanged, and hovering must not replace it; the hover font
  // stays separately navy.
  group.SetFont(font);
  EXPECT_EQ(group.GetFont(), font);
  EXPECT_EQ(group.GetHotFont().Color, xcolors::Navy);

  const QColor background = group.palette().color(group.backgroundRole());
  QSignalSpy entered(&group, &TXRadioGroup::OnMouseEnter);
  QSignalSpy left(&group, &TXRadioGroup::OnMouseLeave);
  Enter(&group);
  Leave(&group);
  EXPECT_EQ(entered.count(), 1);
  EXPECT_EQ(left.count(), 1);
  EXPECT_EQ(group.palette().color(group.backgroundRole()), background);
  EXPECT_EQ(group.GetFont(), font);

  // Four buttons turn the group's background red; only that colour is checked here.
  group.SetButtonCount(4);
  EXPECT_EQ(group.palette().color(group.backgroundRole()), xcolors::Red);
}

} // namespace
