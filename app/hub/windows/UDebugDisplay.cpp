// The emulated remote display: its four lines and its keys.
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

// Marks one display key as pressed and flags the scheduler that a key is waiting. The index is 0
// to 3, in the order the keys are built ("<", ">", "-", "+"). Any other index is ignored, so the
// four-entry array is never indexed out of range.
void TFDebug::BTaste1MouseDown(int tag)
{
    if (tag < 0 || tag > 3)
        return;
    State.DisplayKeyDown[size_t(tag)] = true;
    Scheduler.DisplayKeyPending = true;
}

void TFDebug::SetDisplayLines(const QString &l1, const QString &l2, const QString &l3, const QString &l4)
{
    LCD_Zeile1->SetText(l1);
    LCD_Zeile2->SetText(l2);
    LCD_Zeile3->SetText(l3);
    LCD_Zeile4->SetText(l4);
}

void TFDebug::SetDisplayLine(int line, const QString &text)
{
    platform::TVrMatrix *lines[] = {LCD_Zeile1, LCD_Zeile2, LCD_Zeile3, LCD_Zeile4};
    // Lines are numbered 1 to 4, top to bottom; any other number leaves every line unchanged.
    if (line >= 1 && line <= 4)
        lines[line - 1]->SetText(text);
}

void TFDebug::ShowDisplayText(boardlink::FramePayload p)
{
    // A payload shorter than one full page is dropped whole, so the display keeps its last four
    // lines instead of showing a partial page.
    if (p.size < hub::kDisplayPageSize)
        return;
    // The lines are shown as they come: the matrix has no format characters.
    SetDisplayLines(hub::DisplayLine(p, 0), hub::DisplayLine(p, 1), hub::DisplayLine(p, 2), hub::DisplayLine(p, 3));
}
