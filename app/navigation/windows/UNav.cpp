#include "UNav.h"

#include "common/translation/MultiLang.h"

#include <QLocale>
#include <QMenuBar>

TFNav *FNav = nullptr;

TFNav::TFNav(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName("FNav");
    setWindowTitle("OSD Data");
    // Numbers are written and read with a point from here on, in every window.
    QLocale::setDefault(QLocale::c());
    ChkReadOnly = new QAction("RX only", this);
    ChkReadOnly->setObjectName("ChkReadOnly");
    ChkReadOnly->setCheckable(true);
    menuBar()->addAction(ChkReadOnly);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(315);
    TranslateWindow(this);
}
