// The editor's form: sixteen pages, the page list, the bottom bar and the
// poti strip, built in code from the model's page table (the value fields are
// one table with the model's, so a field cannot be forgotten on a page).
#include "USV_Config.h"
#include "FlowLayout.h"
#include "FormParts.h"
#include "ValueUpDown.h"

#include "settings/model/EditorPages.h"
#include "settings/model/SettingsNeeds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using settings::Tr;

namespace {

// Builds the settings window in code: the page list and stacked pages, a strip of eight poti bars,
// and a bottom bar of buttons, along with the small form helpers the pages share. buildForm walks
// the model's page table. For each page, buildPage lays it out, and addValueField and addCheck
// register every value combo and check box by name; the three hand-built pages go to buildOwnPage.
// Once all pages stand, each value in the model's table that still has no widget gets a hidden
// editable combo. A final sweep then records every named widget in m_widgets so it can be looked
// up by name.
constexpr int kRowsPerColumn = 14;

} // namespace

namespace settings::form {

// Translates the text, then turns each CRLF into LF, so a caption containing CRLF shows as two
// lines.
QString formText(const char *t) { return Tr(QString::fromUtf8(t)).replace("\r\n", "\n"); }

QProgressBar *bar(QWidget *parent, const QString &name, int min, int max, Qt::Orientation o)
{
    auto *b = new QProgressBar(parent);
    b->setObjectName(name);
    b->setRange(min, max);
    b->setValue(0);
    b->setTextVisible(false);
    b->setOrientation(o);
    // Vertical bars are pinned to 14 pixels wide; horizontal ones leave their size to the caller.
    if (o == Qt::Vertical)
        b->setFixedWidth(14);
    return b;
}

int selectedIndex(const QComboBox *c)
{
    const int i = c->currentIndex();
    // Returns -1 when nothing is chosen, or when an editable box shows text that differs from its
    // current item. Example: the current item 2 reads Poti 3 but the text is 45, so the result is
    // -1, marking a typed value.
    if (i < 0 || (c->isEditable() && c->currentText() != c->itemText(i)))
        return -1;
    return i;
}

void fitComboToChoices(QComboBox *c)
{
    // At least eight characters wide and growing with the longest item. The Minimum policy keeps
    // the layout from shrinking the box below that size, while it may still widen.
    c->setMinimumContentsLength(8);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    c->setSizePolicy(QSizePolicy::Minimum, c->sizePolicy().verticalPolicy());
}

} // namespace settings::form

using settings::form::bar;
using settings::form::fitComboToChoices;
using settings::form::formText;

void TFSV_Config::buildForm()
{
    setWindowTitle(QStringLiteral("Settings"));
    resize(kClassicSize);
    setMinimumSize(590, 500);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    // The page list and the pages, with the "no data" label behind them.
    auto *middle = new QWidget(this);
    auto *middleLayout = new QHBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    Panel3 = new QWidget(middle);
    Panel3->setObjectName("Panel3");
    auto *p3 = new QVBoxLayout(Panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    LBTabs = new QListWidget(Panel3);
    LBTabs->setObjectName("LBTabs");
    LBTabs->setFixedWidth(kPageListWidth);
    p3->addWidget(LBTabs);
    Panel4 = new QWidget(middle);
    Panel4->setObjectName("Panel4");
    auto *p4 = new QVBoxLayout(Panel4);
    p4->setContentsMargins(0, 0, 0, 0);
    LTabs = new QLabel(Panel4);
    LTabs->setObjectName("LTabs");
    QFont f = LTabs->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    LTabs->setFont(f);
    p4->addWidget(LTabs);
    PageControl1 = new QStackedWidget(Panel4);
    PageControl1->setObjectName("PageControl1");
    p4->addWidget(PageControl1, 1);
    LNoDataRecevied = new QLabel(Tr("! No data received !"), middle);
    LNoDataRecevied->setObjectName("LNoDataRecevied");
    LNoDataRecevied->setAlignment(Qt::AlignCenter);
    QFont nf = LNoDataRecevied->font();
    nf.setPointSize(nf.pointSize() + 8);
    nf.setBold(true);
    LNoDataRecevied->setFont(nf);
    middleLayout->addWidget(Panel3);
    middleLayout->addWidget(Panel4, 1);
    middleLayout->addWidget(LNoDataRecevied, 1);
    outer->addWidget(middle, 1);

    // TabCaptions follows page order, so index p in the list, in the stack and in m_pages all
    // refer to the same page.
    for (int p = 0; p < kPageCount; ++p) {
        TabCaptions << QString::fromLatin1(settings::EditorPages()[std::size_t(p)].caption);
        // Each page is made without a parent; setWidget on the scroll area takes ownership of it.
        m_pages[std::size_t(p)] = buildPage(p);
        // Below the size a page needs it scrolls instead of squeezing its texts.
        auto *scroll = new QScrollArea(PageControl1);
        scroll->setObjectName(m_pages[std::size_t(p)]->objectName() + "_Scroll");
        scroll->setFrameShape(QFrame::NoFrame);
        // Widget-resizable lets the page grow with the window, so it scrolls only when the window
        // is smaller than the page's own minimum size.
        scroll->setWidgetResizable(true);
        scroll->setWidget(m_pages[std::size_t(p)]);
        PageControl1->addWidget(scroll);
    }
    // Value fields on no page (hidden fields and those of the output and
    // Easy Setup pages' own controls) still exist, hidden, on the output page.
    for (int i = 0; i < settings::kValueCount; ++i) {
        if (m_value[std::size_t(i)])
            continue;
        // Parented to the output page widget, so it lives and dies with that page. It is editable,
        // so it can hold any text a value takes.
        auto *c = new QComboBox(m_pages[TabSheet13]);
        c->setObjectName(QString::fromLatin1(settings::ValueTable[std::size_t(i)].control));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->hide();
        m_value[std::size_t(i)] = c;
        // Registered by name just like a visible field, so a lookup by name does not care whether
        // the field is shown.
        m_widgets.insert(c->objectName(), c);
    }

    // The poti strip.
    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    // Eight in a row where they fit, else in rows of as many as fit.
    auto *p2 = new settings::FlowLayout(Panel2);
    p2->setContentsMargins(0, 0, 0, 0);
    p2->setSpacing(6);
    p2->SetFillRows(true);
    for (int n = 0; n < 8; ++n) {
        auto *cell = new QWidget(Panel2);
        auto *v = new QVBoxLayout(cell);
        v->setContentsMargins(0, 0, 0, 0);
        // Named PBar_Poti1 to PBar_Poti8 and LPoti1_Bar to LPoti8_Bar, numbered from 1 while the
        // arrays count from 0.
        PBar_Poti[std::size_t(n)] = bar(cell, QString("PBar_Poti%1").arg(n + 1), -127, 127, Qt::Horizontal);
        PBar_Poti[std::size_t(n)]->setFixedHeight(10);
        LPoti_Bar[std::size_t(n)] = new QLabel(QString("P%1").arg(n + 1), cell);
        LPoti_Bar[std::size_t(n)]->setObjectName(QString("LPoti%1_Bar").arg(n + 1));
        v->addWidget(LPoti_Bar[std::size_t(n)]);
        v->addWidget(PBar_Poti[std::size_t(n)]);
        p2->addWidget(cell);
    }
    outer->addWidget(Panel2);

    // The bottom bar.
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    // One row where it fits, else as many as it takes.
    auto *p1 = new settings::FlowLayout(Panel1);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->setSpacing(6);
    p1->addWidget(new QLabel(Tr("Parameterset:"), Panel1));
    SE_ParamSet2 = new QComboBox(Panel1);
    SE_ParamSet2->setObjectName("SE_ParamSet2");
    // The set list comes from the model and is fixed here; NoInsert keeps a typed set off the
    // list.
    SE_ParamSet2->addItems(Model.SE_ParamSet2.Items);
    // It also takes a typed set. Editable from the start: a line edit made
    // once the window stands would join the Tab order at its end, where
    // Shift+Tab from the first control goes to this box and passes over the
    // rest of the bar.
    SE_ParamSet2->setEditable(true);
    SE_ParamSet2->setInsertPolicy(QComboBox::NoInsert);
    p1->addWidget(SE_ParamSet2);
    // Captures the bar's layout and panel by reference, which holds because the lambda is called
    // only while buildForm runs.
    auto button = [&](QPushButton *&b, const char *name, const char *text, const char *hint) {
        b = new QPushButton(Tr(text), Panel1);
        b->setObjectName(name);
        b->setToolTip(Tr(hint));
        // Turned off so the button does not become a default that Return in a field would press.
        b->setAutoDefault(false);
        p1->addWidget(b);
    };
    button(SV_ReadParam, "SV_ReadParam", "Read", "Read parameters from HelmBoard");
    button(SV_WriteParam, "SV_WriteParam", "Write", "Write parameters to HelmBoard");
    p1->addWidget(new QLabel(Tr("Reset:"), Panel1));
    BReset = new QToolButton(Panel1);
    BReset->setObjectName("BReset");
    BReset->setText("\u21ba");
    BReset->setToolTip(Tr("Reset values to DEFAULT..."));
    p1->addWidget(BReset);
    button(BParamLoad, "BParamLoad", "Load...", "Read parameter from file");
    button(BParamSave, "BParamSave", "Save...", "Save paramters to file");
    button(BHelp, "BHelp", "Help", "");
    CBExpertView = new QCheckBox(Tr("Expert view"), Panel1);
    CBExpertView->setObjectName("CBExpertView");
    p1->addWidget(CBExpertView);
    button(BitBtn1, "BitBtn1", "OK", "");
    outer->addWidget(Panel1);

    // Made with a one-second interval but not started here.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);

    // Sweeps every named descendant, so widgets with no registration of their own, such as the
    // page list, bars, cells and bottom bar, can also be found by name. Widgets that are already
    // registered are inserted again under the same name.
    for (QWidget *w : findChildren<QWidget *>())
        if (!w->objectName().isEmpty())
            m_widgets.insert(w->objectName(), w);
}

QWidget *TFSV_Config::buildPage(int p)
{
    const settings::PageRow &spec = settings::EditorPages()[std::size_t(p)];
    // No parent yet: buildForm hands the page to a scroll area.
    auto *page = new QWidget;
    page->setObjectName(spec.name);
    auto *pageLayout = new QVBoxLayout(page);

    // The three hand-built pages skip the table-driven layout, so their table's fields and checks
    // are not built here.
    if (p == TabEasySetup || p == TabMotorMixer || p == TabSheet13) {
        buildOwnPage(p, page, pageLayout);
        return page;
    }
    if (p == TabLensBoard)
        pageLayout->addWidget(new QLabel(
            Tr("Configuration of external hardware (LensBoard) for controlling Sony cameras and camcoders."), page));
    if (p == TabLooping) {
        auto *arrows = new QWidget(page);
        auto *h = new QHBoxLayout(arrows);
        const std::pair<const char *, Qt::ArrowType> loops[] = {
            {"LoopUp", Qt::UpArrow}, {"LoopDown", Qt::DownArrow}, {"LoopRight", Qt::RightArrow}, {"LoopLeft", Qt::LeftArrow}};
        // Four checkable arrow buttons, each registered under its own name.
        for (const auto &[name, arrow] : loops) {
            auto *b = new QToolButton(arrows);
            b->setObjectName(name);
            b->setArrowType(arrow);
            b->setCheckable(true);
            b->setToolTip(Tr("loop, while stick up"));
            h->addWidget(b);
            m_widgets.insert(name, b);
        }
        h->addStretch(1);
        pageLayout->addWidget(arrows);
    }
    // A name whose first character is zero means the page has no master box; the same test is used
    // for panel, labelName and noteName.
    if (*spec.master)
        pageLayout->addWidget(addCheck(page, spec.master, spec.masterCaption));
    QWidget *holder = page;
    // A named panel wraps the page's fields and checks in one widget that can be found by that
    // name.
    if (*spec.panel) {
        holder = new QWidget(page);
        holder->setObjectName(spec.panel);
        m_widgets.insert(spec.panel, holder);
    }
    auto *checks = new QVBoxLayout;
    auto addChecks = [&] {
        for (const settings::CheckRow &c : spec.checks) {
            QAbstractButton *b = addCheck(holder, c.name, c.caption);
            checks->addWidget(b);
            // The failsafe box is the only check that gets an explanatory label right below it.
            if (QLatin1String(c.name) == "CBVarioFailsafe") {
                auto *l = new QLabel(formText("Use vario control \r\nfor failsafe altitude"), holder);
                l->setObjectName("LVarioFailsafe");
                checks->addWidget(l);
            }
        }
    };
    if (p == TabConfiguration) {
        // The name and the group of check boxes; no value fields.
        auto *name = new QHBoxLayout;
        name->addWidget(new QLabel(Tr("Name of configuration:"), holder));
        EName = new QLineEdit(holder);
        EName->setObjectName("EName");
        // The same eleven-character limit as the Easy Setup copy of the name.
        EName->setMaxLength(11);
        name->addWidget(EName);
        name->addStretch(1);
        pageLayout->addLayout(name);
        auto *group = new QGroupBox(Tr("Active Components / Functions"), holder);
        // setLayout moves the check boxes, made on holder, into the group.
        addChecks();
        group->setLayout(checks);
        pageLayout->addWidget(group);
        pageLayout->addStretch(1);
        return page;
    }

    auto *grid = new QGridLayout;
    int row = 0;
    int col = 0;
    // Both radio buttons share one group box, which makes them exclusive of each other. The group
    // takes row 0, so this page's first column holds one field fewer.
    if (p == TabAltitude) {
        auto *group = new QGroupBox(holder);
        auto *g = new QHBoxLayout(group);
        g->addWidget(addCheck(group, "RGHeightLimitation", "Height limitation", true));
        g->addWidget(addCheck(group, "RGVarioAltitude", "Vario altitude", true));
        grid->addWidget(group, row++, 0, 1, 3);
    }
    for (const settings::FieldRow &f : spec.fields) {
        // Fields fill 14 rows per column, then start a new column of caption, field and note three
        // grid columns to the right. Example: 20 fields fill rows 0 to 13 at column 0 and rows 0
        // to 5 at column 3.
        if (row == kRowsPerColumn) {
            row = 0;
            col += 3;
        }
        addValueField(holder, grid, row, col, QString::fromLatin1(f.name), formText(f.caption), formText(f.note));
        // addValueField has already moved row on, so row - 1 is the row just added; its column col
        // holds the caption and col + 2 the note.
        if (*f.labelName)
            grid->itemAtPosition(row - 1, col)->widget()->setObjectName(f.labelName);
        if (*f.noteName)
            grid->itemAtPosition(row - 1, col + 2)->widget()->setObjectName(f.noteName);
    }
    addChecks();
    if (p == TabMisc) {
        auto *ref = new QGroupBox(holder);
        ref->setObjectName("PVoltageReference");
        auto *v = new QVBoxLayout(ref);
        v->addWidget(new QLabel(Tr("Voltage reference:") + "\n" + "HB 2.1 - IC7", ref));
        v->addWidget(addCheck(ref, "RB_Ref_30", "3,0V CRxx (Standard) ", true));
        v->addWidget(addCheck(ref, "RB_Ref_33", "3,3V CSxx  ", true));
        checks->addWidget(ref);
        auto *help = new QLabel("<a href=\"#\">" + Tr("Help") + "</a>", holder);
        help->setObjectName("Label134");
        checks->addWidget(help);
    }
    checks->addStretch(1);
    // The checks column sits right of the last field column and spans all 14 rows; the column
    // after it takes all spare width.
    grid->addLayout(checks, 0, col + 3, kRowsPerColumn, 1);
    grid->setColumnStretch(col + 4, 1);
    if (p == TabSheet6) {
        // Receiver bars with their value labels, serial bars and the sticks.
        auto *bars = new QGridLayout;
        auto *rxLabel = new QLabel(Tr("Channel 1 - 16:"), holder);
        bars->addWidget(rxLabel, 0, 0, 1, 16);
        for (int k = 0; k < 16; ++k) {
            // Receiver bars run from -128 to 127, and their value labels start at 127.
            RxChannels[std::size_t(k)] = bar(holder, QString("RxChannel%1").arg(k + 1), -128, 127, Qt::Vertical);
            RxChannels[std::size_t(k)]->setFixedHeight(80);
            LCh[std::size_t(k)] = new QLabel("127", holder);
            LCh[std::size_t(k)]->setObjectName(QString("LCh%1").arg(k + 1));
            bars->addWidget(RxChannels[std::size_t(k)], 1, k);
            bars->addWidget(LCh[std::size_t(k)], 2, k);
        }
        auto *serLabel = new QLabel(Tr("Serial Channel 1 - 12:"), holder);
        serLabel->setObjectName("LSerialChannels");
        bars->addWidget(serLabel, 3, 0, 1, 16);
        for (int k = 0; k < 12; ++k) {
            SerChannels[std::size_t(k)] = bar(holder, QString("SerChannel%1").arg(k + 1), -128, 127, Qt::Vertical);
            SerChannels[std::size_t(k)]->setFixedHeight(60);
            auto *l = new QLabel(QString::number(k + 1), holder);
            l->setObjectName(QString("LSerialCh%1").arg(k + 1));
            bars->addWidget(SerChannels[std::size_t(k)], 4, k);
            bars->addWidget(l, 5, k);
        }
        // Empty and hidden; the final sweep in buildForm registers them by name.
        auto *serWidget = new QWidget(holder);
        serWidget->setObjectName("SerChannels");
        serWidget->hide();
        auto *bevel = new QWidget(holder);
        bevel->setObjectName("BevelSerialChannels");
        bevel->hide();
        auto *sticks = new QHBoxLayout;
        BarGas = bar(holder, "BarGas", -127, 127, Qt::Vertical);
        BarNick = bar(holder, "BarNick", -127, 127, Qt::Vertical);
        // Yaw and roll are shown on the range 0 to kScannerLeds instead of the stick range.
        BarYaw = bar(holder, "BarYaw", 0, kScannerLeds, Qt::Horizontal);
        BarRoll = bar(holder, "BarRoll", 0, kScannerLeds, Qt::Horizontal);
        for (QWidget *w : {static_cast<QWidget *>(BarGas), static_cast<QWidget *>(BarYaw),
                           static_cast<QWidget *>(BarNick), static_cast<QWidget *>(BarRoll)})
            sticks->addWidget(w);
        sticks->addStretch(1);
        // This page returns here: its grid goes straight into the page layout, together with the
        // bars and sticks.
        pageLayout->addLayout(grid);
        pageLayout->addLayout(bars);
        pageLayout->addLayout(sticks);
        pageLayout->addStretch(1);
        return page;
    }
    // With a named panel, the grid lives inside the panel; without one, it goes straight into the
    // page layout.
    if (holder != page) {
        holder->setLayout(grid);
        pageLayout->addWidget(holder);
    } else {
        pageLayout->addLayout(grid);
    }
    if (p == TabCamera)
        buildCameraDial(page, pageLayout);
    pageLayout->addStretch(1);
    return page;
}

// Adds one row of caption, field and note at column col and moves row on by one. The field is
// registered by name, linked to its m_value slot when the model's value table knows the name, and
// linked to each channel slot whose combo has that name.
void TFSV_Config::addValueField(QWidget *parent, QGridLayout *grid, int &row, int col, const QString &name,
                                const QString &caption, const QString &note)
{
    auto *label = new QLabel(caption, parent);
    // The combo sits in a cell widget named with a _Cell suffix, so the cell can be found apart
    // from the box.
    auto *cell = new QWidget(parent);
    auto *h = new QHBoxLayout(cell);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    auto *c = new QComboBox(cell);
    c->setObjectName(name);
    // Return must not add the typed number to the list: picked, it would
    // stand for a poti or a channel.
    c->setInsertPolicy(QComboBox::NoInsert);
    fitComboToChoices(c);
    h->addWidget(c);
    cell->setObjectName(name + "_Cell");
    auto *n = new QLabel(note, parent);
    grid->addWidget(label, row, col);
    grid->addWidget(cell, row, col + 1);
    grid->addWidget(n, row, col + 2);
    ++row;
    m_widgets.insert(name, c);
    const int i = settings::ValueIndex(name.toLatin1().constData());
    if (i >= 0) {
        m_value[std::size_t(i)] = c;
        // Channel-list fields take a pick only; every other value field also accepts a typed
        // number.
        c->setEditable(Model.ValueControls[std::size_t(i)].Style != settings::ComboStyle::ChannelList);
    }
    // Several channel slots may share one name, and each of them then points to this box.
    for (int j = 0; j < settings::kChannelCount; ++j)
        if (Model.ChannelCombos[std::size_t(j)].Name == name)
            m_channel[std::size_t(j)] = c;
    if (name == "CBReceiver")
        CBReceiver = c;
    if (name == "CBCHOrientation")
        CBCHOrientation = c;
    c->setMaxVisibleItems(13);
}

QAbstractButton *TFSV_Config::addCheck(QWidget *parent, const QString &name, const QString &caption, bool radio)
{
    // Radio buttons that share a parent exclude each other, which the altitude mode and voltage
    // reference groups rely on.
    QAbstractButton *b = radio ? static_cast<QAbstractButton *>(new QRadioButton(formText(caption.toUtf8()), parent))
                               : static_cast<QAbstractButton *>(new QCheckBox(formText(caption.toUtf8()), parent));
    b->setObjectName(name);
    m_widgets.insert(name, b);
    return b;
}
