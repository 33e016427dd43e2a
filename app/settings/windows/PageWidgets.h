#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

#include <functional>

namespace platform { class TLed; }

// Small widgets of the editor's Easy Setup, output and mixer pages.
namespace settings {

// A clickable LED. Checkable, it is lit while checked (an LED whose state the
// set keeps); otherwise the owner lights it (an LED of a bit row).
class LedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LedButton(QWidget *parent = nullptr, bool checkable = false);
    bool Lit() const;
    void SetLit(bool on);
    void SetColor(const QColor &c);
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent *) override {}
    void resizeEvent(QResizeEvent *) override;

private:
    platform::TLed *m_led;
};

// A compass rose with one needle: 0 degrees points up, headings turn clockwise.
class CompassDial : public QWidget {
    Q_OBJECT
public:
    explicit CompassDial(QWidget *parent = nullptr);
    int Heading() const { return m_heading; }
    void SetHeading(int degrees);
    QSize sizeHint() const override { return {70, 70}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_heading = 0;
};

// A number edit of the mixer grid: digits and "-" only, Escape brings back
// the value it held, and leaving it reports to the owner, who accepts or
// corrects the typed value.
class MixerEdit : public QLineEdit {
    Q_OBJECT
public:
    MixerEdit(int min, int max, QWidget *parent = nullptr);
    int Value() const { return m_value; }
    void SetValue(int v);
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    // The typed text as a number; false when it is none.
    bool TypedValue(int *v) const;

signals:
    void Left();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    int m_min, m_max;
    int m_value = 0;
};

// Runs `handler` when the left mouse button is released over `target`
// (labels and bars that act on a click).
void OnClick(QWidget *target, std::function<void()> handler);

} // namespace settings
