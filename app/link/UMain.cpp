/*
 * Builds the main window: an editable port chooser, an Open toggle button and a terminal bound to
 * the link's port. The window is also its FrameLink's environment and gives it the translator. The
 * chosen port is stored under "Port" only after a successful open, and it is restored into the
 * chooser at construction. The destructor detaches the terminal before closing the port.
 */
#include "UMain.h"

#include "common/translation/MultiLang.h"

#include <QHBoxLayout>
#include <QSerialPortInfo>
#include <QVBoxLayout>

TFMain *FMain = nullptr;

TFMain::TFMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName("FMain");
    MultiLang = new TMultiLang(this);
    MultiLang->setObjectName("MultiLang");
    // The link reaches the port choice, the terminal and the message owner through this window's
    // LinkEnvironment overrides.
    Link.SetEnvironment(this);
    Link.SetTranslator(MultiLang);

    auto *central = new QWidget(this);
    auto *top = new QHBoxLayout;
    ComComboBox1 = new QComboBox(central);
    ComComboBox1->setObjectName("ComComboBox1");
    ComComboBox1->setEditable(true);
    ComComboBox1->setMinimumWidth(220);
    ComLed1 = new QPushButton(tr("Open"), central);
    ComLed1->setObjectName("ComLed1");
    ComLed1->setCheckable(true);
    top->addWidget(ComComboBox1);
    top->addWidget(ComLed1);
    top->addStretch();
    ComTerminal1 = new platform::TComTerminal(central);
    ComTerminal1->setObjectName("ComTerminal1");
    ComTerminal1->SetComPort(&ComPort1);
    auto *v = new QVBoxLayout(central);
    v->addLayout(top);
    v->addWidget(ComTerminal1);
    setCentralWidget(central);
    resize(800, 500);

    connect(ComLed1, &QPushButton::clicked, this, [this] { ComLed1Click(); });
    connect(ComComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComComboBox1Change(); });
    RefreshPorts();
    // The stored port is set after RefreshPorts, so a saved path that is not in the found list
    // still shows as typed text.
    ComComboBox1->setEditText(FormStorage1.ReadString("Port"));
    MultiLang->TranslateForm(this);
}

TFMain::~TFMain()
{
    // The terminal is detached before the port closes. The port is left alone when the link has
    // marked it as faulty.
    ComTerminal1->SetComPort(nullptr);
    if (!Link.PortFault)
        ComPort1.Close();
}

void TFMain::RefreshPorts()
{
    const QString typed = ComComboBox1->currentText();
    // The blocker keeps clear() and addItem() from emitting currentIndexChanged, which would run
    // ComComboBox1Change once for each refill.
    const QSignalBlocker block(ComComboBox1);
    ComComboBox1->clear();
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ComComboBox1->addItem(info.systemLocation());
    ComComboBox1->setEditText(typed);
}

void TFMain::ComComboBox1Change()
{
    ComComboBox1->setProperty("Tag", ComComboBox1->currentIndex());
}

void TFMain::ComLed1Click()
{
    // The port name is taken from the typed text on every click, including a click that closes the
    // port.
    ComPort1.SetPort(ComComboBox1->currentText().trimmed());
    if (ComPort1.Connected()) {
        ComTerminal1->SetConnected(false);
    } else if (!ComTerminal1->SetConnected(true)) {
        TerminalWrite("\n\rERROR: Can't open comport !\n\r", boardlink::kLightRed);
        TerminalWrite(ComPort1.ErrorString().toLocal8Bit(), boardlink::kLightRed);
        // TerminalWrite skips empty text, so this call only switches the terminal's colour back to
        // white.
        TerminalWrite(QByteArray(), boardlink::kWhite);
    } else {
        FormStorage1.WriteString("Port", ComPort1.Port());
    }
    // The button follows the port's real state, so a failed open leaves it unchecked.
    ComLed1->setChecked(ComPort1.Connected());
}

QString TFMain::PortChoice() const { return ComComboBox1->currentText().trimmed(); }

void TFMain::TerminalWrite(const QByteArray &text, const QColor &color)
{
    ComTerminal1->SetTextColor(color);
    if (!text.isEmpty())
        ComTerminal1->WriteStr(text);
}
