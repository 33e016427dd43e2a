/*
 * Declares TFMain, the main window that is also the LinkEnvironment of the FrameLink it owns.
 * ComPort1 and ComDataPacket1 are references into Link, so code using them works on the link's own
 * port and packet handler. The SendFrame overloads only forward to Link.
 */
#pragma once

#include "FrameLink.h"

#include "platform/ComTerminal.h"
#include "platform/FormStorage.h"

#include <QComboBox>
#include <QMainWindow>
#include <QPushButton>

class TMultiLang;

// The main window: owns the one port, its link and the terminal.
class TFMain : public QMainWindow, public boardlink::LinkEnvironment {
    Q_OBJECT
public:
    explicit TFMain(QWidget *parent = nullptr);
    ~TFMain() override;

    boardlink::FrameLink Link;
    // These references bind to members of Link, so Link must stay declared above them in order to
    // be constructed first.
    platform::TComPort &ComPort1 = Link.ComPort1;
    platform::TComDataPacket &ComDataPacket1 = Link.ComDataPacket1;

    QComboBox *ComComboBox1 = nullptr;
    QPushButton *ComLed1 = nullptr;
    platform::TComTerminal *ComTerminal1 = nullptr;
    TMultiLang *MultiLang = nullptr;
    platform::TFormStorage FormStorage1{"Setup"};

    void SendFrame(char letter, std::uint8_t address, unsigned length, const std::uint8_t *payload)
    {
        Link.SendFrame(letter, address, length, payload);
    }
    void SendFrame(char letter, std::uint8_t address, const QByteArray &payload = QByteArray())
    {
        Link.SendFrame(letter, address, payload);
    }

    // Fills the chooser with the ports found; a typed device path stays.
    void RefreshPorts();
    void ComLed1Click();
    void ComComboBox1Change();

    // LinkEnvironment
    QString PortChoice() const override;
    void TerminalWrite(const QByteArray &text, const QColor &color) override;
    // The override is const but hands out a widget for use as a parent, hence the const_cast.
    QWidget *MessageOwner() const override { return const_cast<TFMain *>(this); }
};

extern TFMain *FMain;
