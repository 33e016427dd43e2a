#include "USplashScreen.h"

#include "link/protocol/ProgramVersion.h"
#include "platform/InitSteps.h"
#include "platform/widgets/OnScreen.h"
#include "platform/widgets/ProgressBarCachedGroove.h"

#include <QGuiApplication>
#include <QVBoxLayout>

TFSplashScreen *FSplashScreen = nullptr;

TFSplashScreen::TFSplashScreen(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::SplashScreen)
{
    setObjectName("FSplashScreen");
    setFixedSize(400, 99);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, QColor(192, 192, 192));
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
    repaint();
}

void TFSplashScreen::ShowInitStep(int step, const QString &name)
{
    Reports << name;
    LInfo->setText("Init " + name + "...");
    LInfo->repaint();
    // The bar repaints itself at once when its value changes what it shows.
    ProgressBar->setValue(ProgressBar->value() + step);
}
