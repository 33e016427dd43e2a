/*
 * Implements the small widgets the settings pages use: a button that carries a platform LED as a
 * child and holds its lit state, a dial painted from its heading, a number edit for the mixer grid
 * that filters keys and reports when focus leaves it, and a left-click hook for plain widgets. The
 * LED child covers the whole button and lets clicks pass through to it. The dial repaints only
 * when its heading changes. The edit keeps its last accepted value apart from the typed text.
 */
#include "PageWidgets.h"

#include "platform/widgets/LedMatrix.h"
#include "platform/widgets/MouseUp.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace settings {

// ---- LedButton -----------------------------------------------------------------

LedButton::LedButton(QWidget *parent, bool checkable) : QAbstractButton(parent), m_led(new platform::TLed(this))
{
    // The LED only draws; the button takes the clicks.
    m_led->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCheckable(checkable);
    // A checkable button copies each toggle onto the LED; a plain one changes only through SetLit.
    if (checkable)
        connect(this, &QAbstractButton::toggled, this, [this](bool on) { m_led->SetActive(on); });
    // Fixed at the 18 by 18 size hint, so layouts never stretch or squeeze the LED.
    setFixedSize(sizeHint());
}

bool LedButton::Lit() const { return m_led->Active(); }

void LedButton::SetLit(bool on) { m_led->SetActive(on); }

void LedButton::SetColor(const QColor &c) { m_led->SetColor(c); }

// The LED is resized to fill the button on every resize, so the button's empty paintEvent leaves
// all drawing to it.
void LedButton::resizeEvent(QResizeEvent *) { m_led->setGeometry(rect()); }

// ---- CompassDial ---------------------------------------------------------------

CompassDial::CompassDial(QWidget *parent) : QWidget(parent) { setMinimumSize(sizeHint()); }

void CompassDial::SetHeading(int degrees)
{
    // Repaints only when the heading actually changes.
    if (degrees != m_heading) {
        m_heading = degrees;
        update();
    }
}

void CompassDial::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // For the 70 by 70 size hint: d = 66 and r = 33, which leaves 2 pixels on each side for the
    // pen.
    const double d = std::min(width(), height()) - 4;
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = d / 2;
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    p.setBrush(palette().color(QPalette::Base));
    p.drawEllipse(c, r, r);
    // 24 ticks, one every 15 degrees; every sixth tick (0, 90, 180 and 270) starts at 0.78 r and
    // the rest at 0.88 r. Using x = sin and y = -cos makes 0 point up and lets angles turn
    // clockwise, because screen y grows downward.
    for (int k = 0; k < 24; ++k) {
        const double a = qDegreesToRadians(k * 15.0);
        const double inner = k % 6 == 0 ? r * 0.78 : r * 0.88;
        p.drawLine(c + QPointF(std::sin(a) * inner, -std::cos(a) * inner), c + QPointF(std::sin(a) * r, -std::cos(a) * r));
    }
    const double a = qDegreesToRadians(double(m_heading));
    const QPointF tip = c + QPointF(std::sin(a) * r * 0.75, -std::cos(a) * r * 0.75);
    // side is perpendicular to the heading and 0.12 r long, so the needle is a kite from the tip
    // through both sides to a tail 0.3 r behind the centre.
    const QPointF side(std::cos(a) * r * 0.12, std::sin(a) * r * 0.12);
    const QPointF tail = c - QPointF(std::sin(a) * r * 0.3, -std::cos(a) * r * 0.3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 0, 0));
    p.drawPolygon(QPolygonF{tip, c + side, tail, c - side});
}

// ---- MixerEdit -----------------------------------------------------------------

namespace {
constexpr int kMixerEditChars = 4;
}

MixerEdit::MixerEdit(int min, int max, QWidget *parent) : QLineEdit(parent), m_min(min), m_max(max)
{
    // Four characters hold values such as "-999" or "9999".
    setMaxLength(kMixerEditChars);
    setAlignment(Qt::AlignRight);
    SetValue(0);
}

void MixerEdit::SetValue(int v)
{
    m_value = v;
    setText(QString::number(v));
}

bool MixerEdit::TypedValue(int *v) const
{
    bool ok = false;
    // On failure *v is left untouched, so the caller keeps its own value.
    const int x = text().trimmed().toInt(&ok, 10);
    if (ok)
        *v = x;
    return ok;
}

void MixerEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Taken here, so it does not close the window.
        setText(QString::number(m_value));
        e->accept();
        return;
    }
    const QString t = e->text();
    // Printable keys other than digits and "-" are swallowed. Editing keys such as Backspace or
    // the arrows carry no printable text and reach the line edit.
    if (!t.isEmpty() && t[0].isPrint() && !t[0].isDigit() && t[0] != '-') {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void MixerEdit::focusOutEvent(QFocusEvent *e)
{
    // The base handler runs first, so the edit finishes its own focus handling before the owner
    // reacts to Left.
    QLineEdit::focusOutEvent(e);
    // Another window coming to the front or a popup is no leaving.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        emit Left();
}

// ---- Clicks on plain widgets ---------------------------------------------------

void OnClick(QWidget *target, std::function<void()> handler)
{
    platform::OnMouseUp(target, [handler = std::move(handler)](Qt::MouseButton button, Qt::KeyboardModifiers) {
        // Other buttons and all modifiers are ignored.
        if (button == Qt::LeftButton)
            handler();
    });
}

} // namespace settings

#include "moc_PageWidgets.cpp"
