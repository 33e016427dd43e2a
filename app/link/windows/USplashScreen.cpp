#include "USplashScreen.h"

#include "link/protocol/ProgramVersion.h"
#include "platform/Colors.h"
#include "platform/InitSteps.h"
#include "platform/widgets/OnScreen.h"
#include "platform/widgets/ProgressBarCachedGroove.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QVBoxLayout>

TFSplashScreen *FSplashScreen = nullptr;

TFSplashScreen::TFSplashScreen(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::SplashScreen)
{
    setObjectName("FSplashScreen");
    setFixedSize(400, 99);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, platform::colors::kSilver);
    setPalette(p);
    setAutoFillBackground(true);
    auto *v = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    // Repainted at every step: its groove is drawn once.
    ProgressBar = new platform::ProgressBarCachedGroove(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    LInfo = new QLabel(".......", this);
    LInfo->setObjectName("LInfo");
    LInfo->setAlignment(Qt::AlignCenter);
    v->addWidget(Label1);
    v->addWidget(ProgressBar);
    v->addWidget(LInfo);
    Label1->setText(QStringLiteral("Hovra - Tool ") + kProgramVersion);
    ProgressBar->setValue(0);
    // The windows created from now on report here until this window goes.
    platform::SetInitStepReporter([this](int step, const QString &name) { ShowInitStep(step, name); });
    FormCreate();
}

TFSplashScreen::~TFSplashScreen() { platform::SetInitStepReporter(nullptr); }

void TFSplashScreen::FormCreate()
{
    platform::CentreOnScreen(this);
    show();
    // Before the message loop a splash window's show handles the window
    // system's events, and with them the first paint where the window is
    // mapped at once.
    if (!m_paintedWhole)
        repaint();
}

void TFSplashScreen::ShowInitStep(int step, const QString &name)
{
    Reports << name;
    // The label and the bar are repainted together, with the window's
    // background between them: one paint of the window, one rectangle copied
    // to the screen.
    LInfo->setText("Init " + name + "...");
    ProgressBar->setUpdatesEnabled(false);
    ProgressBar->setValue(ProgressBar->value() + step);
    ProgressBar->setUpdatesEnabled(true);
    repaint(LInfo->geometry().united(ProgressBar->geometry()));
}

void TFSplashScreen::ShowDone()
{
    ProgressBar->setValue(100);
    ProgressBar->repaint();
}

void TFSplashScreen::paintEvent(QPaintEvent *e)
{
    if ((QRegion(rect()) - e->region()).isEmpty())
        m_paintedWhole = true;
    QDialog::paintEvent(e);
}

#include "moc_USplashScreen.cpp"
