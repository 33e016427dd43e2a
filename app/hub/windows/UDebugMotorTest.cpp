// The motor test: what the poll scheduler reads of it, and its keys.
#include "UDebug.h"

#include "link/protocol/FrameLink.h"
#include "platform/widgets/ProgramControl.h"

#include "common/translation/MultiLang.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/SetFromCode.h"

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

bool TFDebug::MotorTestOn() const { return ChkMotorTest->isChecked(); }

int TFDebug::MotorIndex() const { return CBMotorAddress->currentIndex(); }

int TFDebug::MotorSlider() const { return Slider_ALLE->value(); }

// The motor test's keys: digits 1-8 pick a motor and run it while held; Esc
// on the slider or the motor box stops the test.
bool TFDebug::motorTestKeyEvent(QObject *o, QEvent *e)
{
    if (o == ChkMotorTest) {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() >= Qt::Key_1 && k->key() <= Qt::Key_8 && !(k->modifiers() & Qt::KeypadModifier)) {
                platform::SetComboIndex(CBMotorAddress, k->key() - Qt::Key_0);
                ChkMotorTest->setChecked(true);
                platform::ProcessMessages();
                return true;
            }
        } else if (e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent *>(e)->isAutoRepeat()) {
            ChkMotorTest->setChecked(false);
            return true;
        }
    } else if ((o == Slider_ALLE || o == CBMotorAddress) && e->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
            ChkMotorTest->setChecked(false);
            return true;
        }
    }
    return false;
}
