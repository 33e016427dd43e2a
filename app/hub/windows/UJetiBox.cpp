/*
 * Emulates a two-line terminal display with four arrow keys over the board link's serial port.
 * ComDataJetiPacket splits screens out of the port's byte stream. Each screen is cut into two
 * lines, shown on the LED matrices, and answered with one byte. That byte is the key clicked since
 * the last screen, or the no-key value. The window takes the link from the shared needs at
 * construction. Closing through done unbinds this splitter, gives the port back to the link's own
 * splitter and to the terminal, and asks for a restart.
 */
#include "UJetiBox.h"

#include "hub/model/HubNeeds.h"

#include "common/translation/MultiLang.h"
#include "link/protocol/FrameLink.h"
#include "platform/Dialogs.h"
#include "platform/InitSteps.h"
#include "platform/widgets/LedMatrix.h"

#include <QGridLayout>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

// The instance other code reaches. The destructor clears it only while it still names that dialog.
TFJetiBox *FJetiBox = nullptr;

TFJetiBox::TFJetiBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FJetiBox");
    setWindowTitle(QStringLiteral("JetiBox"));
    platform::ShowInitStep(4, "Jeti");
    // The splitter hands each screen found between these one-byte markers to
    // ComDataJetiPacketPacket.
    ComDataJetiPacket.StartString = QByteArray(1, hub::kJetiScreenStart);
    ComDataJetiPacket.StopString = QByteArray(1, hub::kJetiScreenStop);
    ComDataJetiPacket.OnPacket = [this](const QByteArray &screen) { ComDataJetiPacketPacket(screen); };
    buildForm();
    // Without a link, answers are dropped until AttachLink is called.
    if (boardlink::FrameLink *link = hub::Needs().Link())
        AttachLink(link);
    TranslateWindow(this);
}

TFJetiBox::~TFJetiBox()
{
    if (FJetiBox == this)
        FJetiBox = nullptr;
}

void TFJetiBox::buildForm()
{
    setStyleSheet(QStringLiteral("QDialog#FJetiBox { background: black; }"));
    auto *outer = new QVBoxLayout(this);
    auto *display = new QWidget(this);
    display->setObjectName("PDisplay");
    display->setStyleSheet(QStringLiteral("background: black;"));
    auto *lines = new QVBoxLayout(display);
    lines->setSpacing(2);
    LCD_Zeile1 = new platform::TVrMatrix(display, hub::kJetiLineChars);
    LCD_Zeile1->setObjectName("LCD_Zeile1");
    LCD_Zeile2 = new platform::TVrMatrix(display, hub::kJetiLineChars);
    LCD_Zeile2->setObjectName("LCD_Zeile2");
    LCD_Zeile1->SetText(QStringLiteral("--= JetiBox  =--"));
    // A line of kJetiLineChars blanks clears every cell of the second row.
    LCD_Zeile2->SetText(QString(hub::kJetiLineChars, QChar(' ')));
    lines->addWidget(LCD_Zeile1);
    lines->addWidget(LCD_Zeile2);
    outer->addWidget(display, 0, Qt::AlignHCenter);

    // The four keys in a cross.
    auto *cross = new QGridLayout();
    // Builds one fixed-size arrow button parented to the dialog. The grid then places it in the
    // cross.
    auto key = [this](const char *name, Qt::ArrowType arrow) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setArrowType(arrow);
        b->setFixedSize(40, 32);
        return b;
    };
    BTasteUp = key("BTasteUp", Qt::UpArrow);
    BTasteLeft = key("BTasteLeft", Qt::LeftArrow);
    BTasteRight = key("BTasteRight", Qt::RightArrow);
    BTasteDown = key("BTasteDown", Qt::DownArrow);
    // The grid positions form a plus sign: up and down in column 1, left and right in row 1, and
    // the centre cell empty.
    cross->addWidget(BTasteUp, 0, 1);
    cross->addWidget(BTasteLeft, 1, 0);
    cross->addWidget(BTasteRight, 1, 2);
    cross->addWidget(BTasteDown, 2, 1);
    outer->addLayout(cross);
    outer->setAlignment(cross, Qt::AlignHCenter);
    // A click only records the key, which goes out with the next screen's answer. A second click
    // before that screen replaces the first.
    connect(BTasteUp, &QToolButton::clicked, this, [this] { BTasteUpClick(); });
    connect(BTasteRight, &QToolButton::clicked, this, [this] { BTasteRightClick(); });
    connect(BTasteLeft, &QToolButton::clicked, this, [this] { BTasteLeftClick(); });
    connect(BTasteDown, &QToolButton::clicked, this, [this] { BTasteDownClick(); });
    // A dialog border: the window keeps its designed size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TFJetiBox::ComDataJetiPacketPacket(const QByteArray &screen)
{
    // JetiScreenLines gives the two display rows, indexed 0 and 1.
    const auto lines = hub::JetiScreenLines(screen);
    LCD_Zeile1->SetText(lines[0]);
    LCD_Zeile2->SetText(lines[1]);
    // One key per screen: the answer takes it, the next screen gets none
    // unless another is clicked.
    const std::uint8_t key = PendingJetiKey;
    // Reset before writing, so a later screen with no new click is answered with no key.
    PendingJetiKey = hub::kJetiKeyNone;
    // Without a link the key is still used up, just not sent.
    if (m_link)
        m_link->WriteRawBytes(QByteArray(1, char(key)));
}

void TFJetiBox::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TFJetiBox::FormShow()
{
    // Centred over the main window.
    const QRect main = hub::Needs().MainGeometry();
    // An invalid main rectangle leaves the dialog where the window system put it.
    if (!main.isValid())
        return;
    const QRect own = frameGeometry();
    // frameGeometry includes the border, so the whole window is centred. Example: a main window at
    // 0,0 sized 1200x800 and a dialog of 300x200 give 450,300.
    move(main.left() + main.width() / 2 - own.width() / 2, main.top() + main.height() / 2 - own.height() / 2);
}

void TFJetiBox::done(int result)
{
    // Every way of closing the dialog (its close button, Escape) ends here.
    if (isVisible())
        FormClose();
    QDialog::done(result);
}

void TFJetiBox::FormClose()
{
    // The port is unbound here before the link's splitter takes it back, so the two splitters are
    // never bound at the same time.
    ComDataJetiPacket.SetComPort(nullptr);
    if (m_link)
        m_link->ComDataPacket1.SetComPort(&m_link->ComPort1);
    // The terminal gets the port as well. The message then says a restart is needed for normal
    // operation.
    hub::Needs().AttachTerminalToPort();
    platform::ShowMessage(this, ProgramText(QStringLiteral("Please restart the Hovra to return to normal operation mode !")),
                          ProgramText(QStringLiteral("INFORMATION")), platform::MsgIcon::Information);
}

#include "moc_UJetiBox.cpp"
