/*
 * Builds the debug dialog: a poll timer set to 50 ms but not yet started, four LED-matrix text
 * lines stacked above two interval spin boxes, and 32 empty analog name and value slots. FormShow
 * starts the timer and writes the title line.
 */
#include "UDebug.h"

#include <QVBoxLayout>

TFDebug *FDebug = nullptr;

TFDebug::TFDebug(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FDebug");
    setWindowTitle("Debug");
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(50);
    auto *v = new QVBoxLayout(this);
    // Each member is filled through its address, so one loop creates all four lines and stacks
    // them top to bottom.
    for (platform::TVrMatrix **line : {&LCD_Zeile1, &LCD_Zeile2, &LCD_Zeile3, &LCD_Zeile4}) {
        *line = new platform::TVrMatrix(this);
        v->addWidget(*line);
    }
    LCD_Zeile1->setObjectName("LCD_Zeile1");
    LCD_Zeile2->setObjectName("LCD_Zeile2");
    LCD_Zeile3->setObjectName("LCD_Zeile3");
    LCD_Zeile4->setObjectName("LCD_Zeile4");
    LCD_Zeile3->SetText(".  not connected   .");
    REDebugIntervall = new QSpinBox(this);
    REDebugIntervall->setObjectName("REDebugIntervall");
    REDebugIntervall->setRange(50, 10000);
    RERemoteDisplayIntervall = new QSpinBox(this);
    RERemoteDisplayIntervall->setObjectName("RERemoteDisplayIntervall");
    RERemoteDisplayIntervall->setRange(250, 10000);
    v->addWidget(REDebugIntervall);
    v->addWidget(RERemoteDisplayIntervall);
    // The 32 empty strings let indexes 0..31 be assigned directly, with no appending.
    for (int i = 0; i < 32; ++i) {
        AnalogNameLabels << QString();
        AnalogValueTexts << QString();
    }
}

TFDebug::~TFDebug() = default;

void TFDebug::FormShow()
{
    Timer1->start();
    LCD_Zeile1->SetText("--=  Hovra-Tool  =--");
    LCD_Zeile2->SetText(QString());
    LCD_Zeile4->SetText(QString());
}
