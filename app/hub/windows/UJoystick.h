/*
 * Declares two painted widgets and the joystick window that feeds them. TJoyAxisBars draws six
 * bars scaled against one shared maximum, and TJoyCompass draws a rose with one needle whose
 * length 0 hides it. TFJoystick polls a readings object and passes the values to both widgets and
 * to its button LEDs and labels. It holds that object through a QPointer, so once the object is
 * destroyed the pointer reads null and the poll returns early.
 */
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;
class QRadioButton;
class QTimer;
namespace platform { class TLed; }
namespace hub { class JoystickReadings; }

// Six labelled vertical bars sharing one maximum.
class TJoyAxisBars : public QWidget {
    Q_OBJECT
public:
    explicit TJoyAxisBars(QWidget *parent = nullptr);
    // Always repaints, even when the maximum is unchanged.
    void SetMaximum(std::uint32_t max) { m_max = max; update(); }
    std::uint32_t Maximum() const { return m_max; }
    void SetPosition(int bar, std::uint32_t value);
    // Unlike SetPosition this does no range check, so bar must be 0..5.
    std::uint32_t Position(int bar) const { return m_pos[bar]; }
    QSize sizeHint() const override { return {180, 140}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::uint32_t m_max = 0;
    // Zero-initialised, so the bars are empty until the first reading.
    std::array<std::uint32_t, 6> m_pos{};
};

// A compass rose with one needle (length 0: no needle).
class TJoyCompass : public QWidget {
    Q_OBJECT
public:
    explicit TJoyCompass(QWidget *parent = nullptr);
    void SetHeading(int degrees) { m_heading = degrees; update(); }
    int Heading() const { return m_heading; }
    void SetNeedleLength(int length) { m_length = length; update(); }
    int NeedleLength() const { return m_length; }
    QSize sizeHint() const override { return {80, 80}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_heading = 0, m_length = 0;
};

// Shows what the serial-channel window last read from joystick 1 or 2.
class TFJoystick : public QDialog {
    Q_OBJECT
public:
    explicit TFJoystick(QWidget *parent = nullptr);

    // The poll period of Timer1.
    static constexpr int kInterval = 100;   // ms

    TJoyAxisBars *Axis = nullptr;
    // Buttons[n] shows bit n of the button mask.
    std::array<platform::TLed *, 12> Buttons{};
    QLabel *LButtons = nullptr;
    TJoyCompass *POV = nullptr;
    QLabel *LPOV = nullptr;
    QRadioButton *RBJoy1 = nullptr, *RBJoy2 = nullptr;
    QTimer *Timer1 = nullptr;

    // Shows what the serial-channel window writes there.
    void Follow(const hub::JoystickReadings &readings);

    void Timer1Timer();
    void FormShow();
    void FormClose();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    QPointer<const hub::JoystickReadings> readings_;
};

extern TFJoystick *FJoystick;
