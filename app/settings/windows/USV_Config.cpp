// The parameter editor: showing, page list, closing, live channels, help,
// reset and the corrections before a set leaves the window.
#include "USV_Config.h"
#include "FormParts.h"
#include "ValueUpDown.h"

#include "settings/model/FieldRules.h"
#include "settings/model/LiveChannels.h"
#include "settings/model/SettingsNeeds.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/InitSteps.h"
#include "platform/widgets/HelpPages.h"
#include "platform/widgets/SetFromCode.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

// Points at the shown editor window; the destructor resets it only while it still names the window
// being destroyed.
TFSV_Config *FSV_Config = nullptr;

using settings::Tr;

namespace {

// The language folder of the help pages: its translation points a language
// file at its own pages.
const QString kHelpPathText = QStringLiteral("help/en/");

using settings::form::selectedIndex;

} // namespace

// The model comes from the start when settings::Needs().EditorModel() gives one, and m_ownModel
// then stays empty; otherwise the window makes its own without a link. m_ownModel is declared
// before Model, so it already exists when the reference binds to it.
TFSV_Config::TFSV_Config(QWidget *parent, boardlink::FrameLink *link)
    : QDialog(parent)
    , m_ownModel(settings::Needs().EditorModel()
                     ? nullptr
                     : std::make_unique<settings::ParamEditorModel>(settings::ParamEditorModel::NoLink{}))
    , Model(m_ownModel ? *m_ownModel : *settings::Needs().EditorModel())
{
    // The widgets must exist before the rule, Easy Setup and output connections look them up by
    // name.
    setObjectName("FSV_Config");
    platform::ShowInitStep(4, "Settings");
    buildForm();
    connectRules();
    connectEasySetup();
    connectOutputsAndMixer();
    FormCreate();

    // The model calls the window only through these hooks; the destructor empties them again.
    settings::EditorView &v = Model.View;
    v.MessageOwner = [this] { return static_cast<QWidget *>(this); };
    v.SetCaption = [this](const QString &t) { setWindowTitle(t); };
    v.Repaint = [this] { repaint(); };
    v.SetWriteButtonEnabled = [this](bool on) { SV_WriteParam->setEnabled(on); };
    v.StartNoDataTimer = [this] { Timer1->start(); };
    v.ShowSettingPages = [this] { ShowSettingPages(); };
    // A revision warning leaves the window as FormShow starts it: pages and panels hidden, the
    // no-data note in their place.
    v.AfterRevisionWarning = [this] {
        PageControl1->hide();
        Panel3->hide();
        Panel4->hide();
        raise();
        activateWindow();
    };
    // The check may rewrite combo texts, so the model takes the widgets' state back right after
    // it.
    v.CheckParamConsistency = [this] {
        CheckParamConsistency();
        pullFromWidgets();
    };
    // The model's values reach the widgets first, so each handler below sees the set's own states.
    v.RefreshDependentDisplays = [this] {
        pushToWidgets();
        // Enabled states of the configuration group and the dependent controls;
        // FillingControls keeps every state as the set brought it.
        CBConfigChange();
        CBUnterSpannungChange();
        CBHoverChange();
        CBReceiverChange();
        ShowOutputsAndDials();
        TabEasySetupShow();
    };
    v.AfterParamFileLoad = [this] {
        UpdateDependentControls();
        TabEasySetupShow();
    };
    // A name without a button on the form is skipped.
    v.CheckSetFromCode = [this](const settings::CheckControl &c) {
        if (QAbstractButton *b = Box(c.Name))
            platform::SetChecked(b, c.Checked);
    };
    // A null link falls back to the program's link.
    attachLink(link ? link : settings::Needs().Link());
    pushToWidgets();
    Model.SetSetToWrite(false);
}

// WindowShown and the cleared hooks keep a model that outlives the window from calling into it;
// AttachLink(nullptr) ends its link.
TFSV_Config::~TFSV_Config()
{
    // The start's model hears nothing more and calls no window.
    Model.WindowShown = false;
    Model.View = {};
    Model.AttachLink(nullptr);
    // Another window that has since taken the global keeps it.
    if (FSV_Config == this)
        FSV_Config = nullptr;
}

void TFSV_Config::SetExpertView(bool on)
{
    platform::SetChecked(CBExpertView, on);
}

// The model is re-attached only when the link differs; the window's own subscription sends every
// 'P' frame to OnChannelsReceived.
void TFSV_Config::attachLink(boardlink::FrameLink *link)
{
    if (link != Model.Link())
        Model.AttachLink(link);
    m_handlers.Attach(link);
    m_handlers.Subscribe({'P'}, [this](boardlink::FramePayload p) { OnChannelsReceived(p); });
}

// ---- Model and widgets -------------------------------------------------------

QWidget *TFSV_Config::W(const QString &name) const { return m_widgets.value(name); }

// Null when no widget has that name or it is no combo box.
QComboBox *TFSV_Config::Field(const QString &name) const { return qobject_cast<QComboBox *>(W(name)); }

QAbstractButton *TFSV_Config::Box(const QString &name) const { return qobject_cast<QAbstractButton *>(W(name)); }

// An unknown name reads as unchecked.
bool TFSV_Config::checked(const char *name) const
{
    const QAbstractButton *b = Box(QLatin1String(name));
    return b && b->isChecked();
}

// Unknown names are ignored, here and in setEnabled and setVisible.
void TFSV_Config::setChecked(const char *name, bool on)
{
    if (QAbstractButton *b = Box(QLatin1String(name)))
        platform::SetChecked(b, on);
}

void TFSV_Config::setEnabled(const char *name, bool on)
{
    if (QWidget *w = W(QLatin1String(name)))
        w->setEnabled(on);
}

void TFSV_Config::setVisible(const char *name, bool on)
{
    if (QWidget *w = W(QLatin1String(name)))
        w->setVisible(on);
}

// Signals are blocked so that showing the model's values runs no field rule. The item list is
// replaced only when its texts differ. A negative ItemIndex clears the selection and puts Text
// into the edit line: ItemIndex -1 with Text "35" shows an empty choice with "35" typed in.
void TFSV_Config::pushCombo(const settings::ComboControl &c, QComboBox *w)
{
    if (!w)
        return;
    const QSignalBlocker block(w);
    QStringList items;
    for (int i = 0; i < w->count(); ++i)
        items << w->itemText(i);
    if (items != c.Items) {
        w->clear();
        w->addItems(c.Items);
    }
    // Fields other than channel lists become editable here; nothing in this method makes one
    // read-only again.
    if (c.Style != settings::ComboStyle::ChannelList)
        w->setEditable(true);
    if (c.ItemIndex >= 0) {
        w->setCurrentIndex(c.ItemIndex);
    } else {
        w->setCurrentIndex(-1);
        if (w->isEditable())
            w->setEditText(c.Text);
    }
}

// The model keeps both the chosen index (negative for none) and the typed text.
void TFSV_Config::pullCombo(settings::ComboControl &c, const QComboBox *w) const
{
    if (!w)
        return;
    c.ItemIndex = selectedIndex(w);
    c.Text = w->currentText();
}

// Value fields carry their up-down positions; the name and the check states are written only where
// they differ from the widget.
void TFSV_Config::pushToWidgets()
{
    for (int i = 0; i < settings::kValueCount; ++i) {
        const settings::ComboControl &c = Model.ValueControls[std::size_t(i)];
        pushCombo(c, m_value[std::size_t(i)]);
        if (settings::ValueUpDown *u = m_upDowns[std::size_t(i)])
            u->SetPosition(c.UpDownPosition);
    }
    for (int j = 0; j < settings::kChannelCount; ++j)
        pushCombo(Model.ChannelCombos[std::size_t(j)], m_channel[std::size_t(j)]);
    pushCombo(Model.CBReceiver, CBReceiver);
    pushCombo(Model.CBCHOrientation, CBCHOrientation);
    pushCombo(Model.SE_ParamSet2, SE_ParamSet2);
    if (EName->text() != Model.EName)
        EName->setText(Model.EName);
    for (const settings::CheckControl &c : Model.Checks)
        if (QAbstractButton *b = Box(c.Name); b && b->isChecked() != c.Checked)
            platform::SetChecked(b, c.Checked);
}

// A control whose widget is missing keeps the model's copy unchanged.
void TFSV_Config::pullFromWidgets()
{
    for (int i = 0; i < settings::kValueCount; ++i)
        pullCombo(Model.ValueControls[std::size_t(i)], m_value[std::size_t(i)]);
    for (int j = 0; j < settings::kChannelCount; ++j)
        pullCombo(Model.ChannelCombos[std::size_t(j)], m_channel[std::size_t(j)]);
    pullCombo(Model.CBReceiver, CBReceiver);
    pullCombo(Model.CBCHOrientation, CBCHOrientation);
    pullCombo(Model.SE_ParamSet2, SE_ParamSet2);
    Model.EName = EName->text();
    for (settings::CheckControl &c : Model.Checks)
        if (const QAbstractButton *b = Box(c.Name))
            c.Checked = b->isChecked();
}

namespace {

// The option boxes without a handler of their own share one action.
bool isAction1Box(const QString &name)
{
    // Each box named here runs Action1Execute from onCheckToggled.
    static const QStringList boxes = {
        "J16_Pegel", "J17_Pegel", "ChkBlinkMotorActive", "ChkBlinkMotorActive2", "ChkOut1Automatic",
        "CBWarnOut1Active", "CBWarnOut2Active",
        // Misc page
        "CBErrorBeepRCLostOff", "CBTeachableCF", "CBIgnoreMagError", "CBNoSD_NoStart", "CBNoGPSFix",
        "CBDisableDeclinationCalc", "CBFlyZoneRequired", "CBFlyZoneLand",
    };
    return boxes.contains(name);
}

} // namespace

// Dispatch goes by objectName, so a renamed widget loses its rule.
void TFSV_Config::onCheckToggled(QAbstractButton *b, bool on)
{
    // The model's copy follows at once, so a state set by code and one
    // clicked by the user are the same to it.
    Model.Check(b->objectName()).Checked = on;
    // While a set is shown its states are taken as they come: no click rule
    // may move another bit. The displays follow once the set is in.
    if (Model.FillingControls)
        return;
    const QString n = b->objectName();
    if (n == "CBAltitudeControl" || n == "CBCompass" || n == "CBOrientationFixed" || n == "CBGPS"
        || n == "CBSensitiveReceiver" || n == "CBRotationrateLimiter" || n == "CBHeadingHold") {
        CBConfigChange();
    } else if (n == "CBGPS1" || n == "CBGPS2") {
        setChecked("CBGPS", on);
        CBConfigChange();
    } else if (n == "CBRotationrateLimiter2") {
        setChecked("CBRotationrateLimiter", on);
        CBConfigChange();
    } else if (n == "ChkAltitudeControl") {
        setChecked("CBAltitudeControl", on);
        Action1Execute();
        UpdateDependentControls();
    } else if (n == "RGHeightLimitation" || n == "RGVarioAltitude" || n == "ChkUseSwitchSetpoint") {
        UpdateDependentControls();
    } else if (n == "CBVarioFailsafe") {
        CBVarioFailsafeClick();
    } else if (n.startsWith("CBServo") && (n.endsWith("Out1") || n.endsWith("Out2"))) {
        // The name carries the servo and output digits: "CBServo3Out2" gives mid(7, 1) = "3" and
        // right(1) = "2", so servoOutClick(3, 2). Only one-digit servo numbers fit.
        servoOutClick(n.mid(7, 1).toInt(), n.right(1).toInt());
    } else if (n == "CBExpertView") {
        BuildTabList();
    } else if (isAction1Box(n)) {
        Action1Execute();
    }
}

// ---- Creation, showing, closing ----------------------------------------------

void TFSV_Config::FormCreate()
{
    // TabCaptions were kept untranslated while the pages were built; the
    // texts on the form went through the translation as they were made.
}

// The first argument is skipped as the program itself; std::min keeps an empty list from starting
// past its end. The match ignores case, so "/NO_SV" counts too.
bool TFSV_Config::NoSvGiven()
{
    const QStringList args = CommandLine.isEmpty() ? QCoreApplication::arguments() : CommandLine;
    return std::any_of(args.begin() + std::min<qsizetype>(1, args.size()), args.end(),
                       [](const QString &a) { return a.toLower() == QLatin1String("/no_sv"); });
}

void TFSV_Config::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A window minimized and restored is shown all along.
    if (e->spontaneous())
        return;
    // While this is true the model may show boxes and call the view hooks.
    Model.WindowShown = true;
    FormShow();
    // Pages that scroll sideways on a screen with room to spare hide their
    // fields: the first show opens as wide and high as they need, with their
    // lists filled (the program then keeps every window within its screen).
    if (!m_sizedToContents) {
        // Only the first real show sizes the window; later growth goes through
        // GrowToContentsLater.
        GrowToContents();
        m_sizedToContents = true;
    }
}

// The queued call runs after pending layout work, and does nothing if the window has been hidden
// by then.
void TFSV_Config::GrowToContentsLater()
{
    // Once the pages' layouts have taken in what was shown or hidden.
    if (m_sizedToContents)
        QMetaObject::invokeMethod(this, [this] { if (isVisible()) GrowToContents(); }, Qt::QueuedConnection);
}

// m_givenSize is the size the window last set itself; any other size was chosen by hand and is
// kept.
void TFSV_Config::GrowToContents()
{
    // A size the pilot chose stays: only the size the window was given grows.
    if (m_sizedToContents && size() != m_givenSize)
        return;
    // The wish is limited to the screen's free area less the window frame, so growth never pushes
    // the frame off the screen.
    QSize room = ContentsWant();
    if (const QScreen *s = screen()) {
        const QSize frame = frameGeometry().size() - geometry().size();
        room = room.boundedTo(s->availableGeometry().size() - frame);
    }
    // The window only ever grows: a size of 913x768 and a wish of 1000x700 give 1000x768.
    if (size().expandedTo(room) != size())
        resize(size().expandedTo(room));
    m_givenSize = size();
}

// The widest and the highest of all pages set the page area, hidden pages included, so switching
// pages needs no further growth.
QSize TFSV_Config::ContentsWant() const
{
    QSize page;
    for (const QWidget *p : m_pages) {
        // A page never shown yet has its fields unpolished, with the sizes
        // of another font.
        p->ensurePolished();
        page = page.expandedTo(p->sizeHint()).expandedTo(p->minimumSizeHint());
    }
    const QMargins outer = layout()->contentsMargins();
    // A layout reports spacing as -1 when it has none of its own; that would shrink the sum.
    const int spacing = std::max(0, layout()->spacing());
    // Room for the page's own scroll bar, so that height alone never costs width.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int width = outer.left() + LBTabs->width() + spacing + page.width() + bar + outer.right();
    const int inner = width - outer.left() - outer.right();
    const auto rowsHeight = [inner](const QWidget *panel) {
        const QLayout *l = panel->layout();
        // Panels whose rows wrap are measured at the width just computed; the others at their size
        // hint.
        return l->hasHeightForWidth() ? l->totalHeightForWidth(inner) : panel->sizeHint().height();
    };
    // Three spacings separate the four stacked parts: title label, page, Panel2 and Panel1.
    const int height = outer.top() + LTabs->sizeHint().height() + page.height() + rowsHeight(Panel2)
                       + rowsHeight(Panel1) + 3 * spacing + outer.bottom();
    return {width, height};
}

// A spontaneous hide, such as minimizing, leaves WindowShown set.
void TFSV_Config::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    if (!e->spontaneous())
        Model.WindowShown = false;
}

void TFSV_Config::FormShow()
{
    // A program link that appeared after construction is taken up on show.
    if (boardlink::FrameLink *link = settings::Needs().Link(); link && !Model.Link())
        attachLink(link);

    // 1-3
    Model.ParamSetValid = 0;
    Model.SetSetToWrite(false);
    PageControl1->hide();
    Panel3->hide();
    Panel4->hide();
    // The no-data note stays until ShowSettingPages replaces it with the pages.
    LNoDataRecevied->show();
    Model.FillShowLists();
    pushCombo(Model.CBReceiver, CBReceiver);
    pushCombo(Model.CBCHOrientation, CBCHOrientation);
    // 4
    if (NoSvGiven())
        ShowSettingPages();
    // 5: fields, lists and up-downs, once
    if (Model.FirstShow) {
        // The model builds its first lists from what the widgets hold, and the result is shown
        // again at once.
        pullFromWidgets();
        Model.BuildFirstShowLists();
        pushToWidgets();
        for (int i = 0; i < settings::kValueCount; ++i) {
            const settings::ComboControl &c = Model.ValueControls[std::size_t(i)];
            QComboBox *w = m_value[std::size_t(i)];
            w->setEditable(c.Style != settings::ComboStyle::ChannelList);
            // An up-down is made once per field that asks for one; it joins the field's row only
            // where that row is a horizontal layout.
            if (!c.HasUpDown || m_upDowns[std::size_t(i)])
                continue;
            auto *u = new settings::ValueUpDown(w, c.UpDownMin, c.UpDownMax, c.UpDownStep, w->parentWidget());
            u->setObjectName(c.Name + "_UpDown");
            if (auto *h = qobject_cast<QHBoxLayout *>(w->parentWidget()->layout()))
                h->addWidget(u);
            u->OnClick = [this](settings::ValueUpDown *ud) { ValueUpDownClick(ud); };
            m_upDowns[std::size_t(i)] = u;
        }
        fillEasySetupLists();
        fitPotiLabels();
    }
    // 6
    BuildTabList();
    // 7
    settings::Needs().SetHubPollTimer(false);
    Model.SetReceivedFlag = 0;
    platform::Delay(kShowPauseMs);
    // 8: the window says what it is.
    setWindowTitle(Tr("Settings"));
    // Clearing the row makes LBTabsClick select the first listed page.
    LBTabs->setCurrentRow(-1);
    LBTabsClick();
    platform::SetComboIndex(CBReceiver, 0);
    // 9
    if (boardlink::FrameLink *link = Model.Link()) {
        // One payload byte, 255, goes to the board address in a 'q' frame.
        const std::uint8_t active = 255;
        link->SendFrame('q', settings::ParamEditorModel::kBoard, 1, &active);
    }
    // 10
    platform::Delay(kShowPauseMs);
    settings::Needs().SetHubPollTimer(true);
    // 11
    CBUnterSpannungChange();
    CBHoverChange();
    TabEasySetupShow();
}

// Channel combos 4 to 11 belong to potis 1 to 8. Each item is measured with the number 254 in its
// text, plus the label's margins on both sides and two pixels.
void TFSV_Config::fitPotiLabels()
{
    // Each poti label gets the width of the longest text it can show, so the
    // strip neither cuts a text nor moves while the values change.
    for (int n = 0; n < 8; ++n) {
        const QComboBox *c = m_channel[std::size_t(n + 4)];
        QLabel *l = LPoti_Bar[std::size_t(n)];
        int widest = 0;
        for (int i = 0; i < c->count(); ++i)
            widest = std::max(widest, l->fontMetrics().horizontalAdvance(potiBarText(n, c->itemText(i), 254)));
        l->setMinimumWidth(widest + 2 * l->margin() + 2);
    }
}

// n = 0, channel "Ch5", value 200 gives "P1 [Ch5]=200".
QString TFSV_Config::potiBarText(int n, const QString &channel, int value)
{
    return QString("P%1 [%2]=%3").arg(n + 1).arg(channel).arg(value);
}

// The pages may need more room than the no-data view did.
void TFSV_Config::ShowSettingPages()
{
    LNoDataRecevied->hide();
    PageControl1->show();
    Panel3->show();
    Panel4->show();
    // A set's values show fields and notes of their own.
    GrowToContentsLater();
}

// The controls are stored into the set first, so the checksum covers edits not yet copied. Only a
// "No" keeps the window open; "Yes" or a closed box closes it.
bool TFSV_Config::FormCloseQuery()
{
    if (!Model.ParamSetValid)
        return true;
    pullFromWidgets();
    Model.StoreParamsFromControls();
    if (Model.ParamSetCrc() == Model.StoredParamCrc)
        return true;
    const int answer = platform::ShowMessage(
        this, Tr("Settings changed, but configuration was not written to Hovra.\n\nClose settings dialog ?"),
        Tr("WARNING"), platform::MsgIcon::Question, platform::MB_YESNO);
    return answer != platform::IDNO;
}

// The expert view choice is kept for the next opening.
void TFSV_Config::FormClose()
{
    PageControl1->hide();
    settings::Needs().SetAlwaysExtendedSettings(CBExpertView->isChecked());
}

// Every way of closing that ends in done passes the unsaved-changes question; declining leaves the
// dialog open.
void TFSV_Config::done(int r)
{
    if (!FormCloseQuery())
        return;
    FormClose();
    QDialog::done(r);
}

// ---- Pages -------------------------------------------------------------------

void TFSV_Config::BuildTabList()
{
    const int active = PageControl1->currentIndex();
    const bool wasVisible = PageControl1->isVisibleTo(this);
    PageControl1->hide();
    const bool expert = CBExpertView->isChecked();
    for (int p = 0; p < kPageCount; ++p)
        m_tabVisible[std::size_t(p)] = true;
    m_tabVisible[TabLooping] = false;
    for (int p : {TabAltitude, TabMotorMixer, TabUser, TabStick, TabNavi1, TabNavi2, TabCoupling, TabGyro, TabMisc,
                  TabConfiguration})
        m_tabVisible[std::size_t(p)] = expert;
    for (const char *n : {"PVoltageReference", "LSerialChannels", "SerChannels", "BevelSerialChannels",
                          "CBSensitiveReceiver", "LMotorSafetySwitch", "CBMotorSafetySwitch", "CBMotorSwitchMode"})
        setVisible(n, expert);
    // The twelve serial channel labels are found by name, LSerialCh1 to LSerialCh12, beside their
    // bars.
    for (int k = 0; k < 12; ++k) {
        setVisible(QString("LSerialCh%1").arg(k + 1).toLatin1().constData(), expert);
        SerChannels[std::size_t(k)]->setVisible(expert);
    }
    // The switch's whole cell hides, not just the box.
    if (QWidget *cell = W("CBMotorSafetySwitch"))
        cell->parentWidget()->setVisible(expert);

    // Blocked signals keep the rebuild from opening pages halfway. Each row stores its page
    // number, since hidden pages leave gaps between row and page. If the active page is no longer
    // listed, no row is current and LBTabsClick falls back to the first.
    const QSignalBlocker block(LBTabs);
    LBTabs->clear();
    for (int p = 0; p < kPageCount; ++p) {
        if (!m_tabVisible[std::size_t(p)])
            continue;
        auto *item = new QListWidgetItem(Tr(TabCaptions[p]), LBTabs);
        item->setData(Qt::UserRole, p);
        if (p == active)
            LBTabs->setCurrentItem(item);
    }
    // The list as wide as its longest translated caption needs.
    const int frame = 2 * LBTabs->frameWidth();
    // The list is never narrower than kPageListWidth; 8 pixels beyond the frame leave room around
    // the text.
    LBTabs->setFixedWidth(std::max(kPageListWidth, LBTabs->sizeHintForColumn(0) + frame + 8));
    LBTabsClick();
    PageControl1->setVisible(wasVisible);
    Panel3->setVisible(wasVisible);
    Panel4->setVisible(wasVisible);
    // The expert's fields may need a larger window than it opened with.
    GrowToContentsLater();
}

// An empty list selects nothing; otherwise a missing selection becomes the first row without a
// second click signal.
void TFSV_Config::LBTabsClick()
{
    if (LBTabs->count() == 0)
        return;
    if (LBTabs->currentRow() < 0) {
        const QSignalBlocker block(LBTabs);
        LBTabs->setCurrentRow(0);
    }
    const int page = LBTabs->currentItem()->data(Qt::UserRole).toInt();
    const bool changed = PageControl1->currentIndex() != page;
    PageControl1->setCurrentIndex(page);
    LTabs->setText(LBTabs->currentItem()->text());
    // The page handlers run only when the page really changes, not on a repeated click.
    if (!changed)
        return;
    // The fields a set or a choice showed may want more room than before.
    GrowToContentsLater();
    if (page == TabConfiguration) {
        // Showing a page is no click: the dependent controls follow, no state moves.
        const settings::RulesSilenced silenced(Model.FillingControls);
        UpdateDependentControls();
    } else if (page == TabMisc) {
        TabMiscShow();
    } else if (page == TabEasySetup) {
        TabEasySetupShow();
    } else if (page == TabSheet13) {
        TabSheet13Show();
    } else if (page == TabMotorMixer) {
        TabMotorMixerShow();
    }
}

int TFSV_Config::ActivePage() const { return PageControl1->currentIndex(); }

// The camera page is found by its translated caption; if no row matches, the current page is shown
// again.
void TFSV_Config::Label112Click()
{
    const QString camera = Tr(TabCaptions[TabCamera]);
    for (int r = 0; r < LBTabs->count(); ++r)
        if (LBTabs->item(r)->text() == camera) {
            const QSignalBlocker block(LBTabs);
            LBTabs->setCurrentRow(r);
        }
    LBTabsClick();
}

void TFSV_Config::TabMiscShow() { Action1Execute(); }

// A step of an up-down runs the same rule as leaving its field.
void TFSV_Config::ValueUpDownClick(settings::ValueUpDown *upDown) { ValueFieldExit(upDown->Associate()); }

// ---- Live channels -----------------------------------------------------------

void TFSV_Config::OnChannelsReceived(boardlink::FramePayload p)
{
    if (!isVisible())
        return;
    const std::optional<settings::LiveChannels> live = settings::DecodeLiveChannels(p);
    if (!live)
        return;
    const settings::LiveChannels &v = *live;
    for (int k = 0; k < settings::kLiveChannelCount; ++k) {
        // The first 16 values are receiver channels, shown with 127 added: -127 reads 0, 127 reads
        // 254. The rest fill the serial bars from index 0.
        if (k < 16) {
            RxChannels[std::size_t(k)]->setValue(v[std::size_t(k)]);
            LCh[std::size_t(k)]->setText(QString::number(v[std::size_t(k)] + 127));
        } else {
            SerChannels[std::size_t(k - 16)]->setValue(v[std::size_t(k)]);
        }
    }
    const std::pair<QComboBox *, QProgressBar *> easyBars[] = {
        {CBMaxHoeheEasy, VrBar_SetpointEasy}, {CBStartLandChannelEasy, VrBar_StartLandEasy},
        {CB_GPS_ModeControlEasy, VrBar_GPSControlModeEasy}, {CBOrientationModeControlEasy, VrBar_CarefreeControlEasy}};
    // An Easy Setup bar moves only while its combo has a channel chosen.
    for (const auto &[combo, easyBar] : easyBars)
        if (const int index = selectedIndex(combo); index >= 0)
            easyBar->setValue(settings::ChannelSelectionValue(index, v));
    for (int n = 0; n < 8; ++n) {
        const QComboBox *c = m_channel[std::size_t(n + 4)];
        const int index = selectedIndex(c);
        if (index < 0)
            continue;
        const int value = settings::ChannelSelectionValue(index, v);
        PBar_Poti[std::size_t(n)]->setValue(value);
        LPoti_Bar[std::size_t(n)]->setText(potiBarText(n, c->currentText(), value + 127));
    }
    // Combos are counted from 1 (nick 1, roll 2, gas 3, yaw 4). Only the 16 receiver channels
    // drive sticks; any other choice returns INT32_MIN, and that bar stays unchanged.
    auto stick = [&](int combo) -> int {
        const int index = selectedIndex(m_channel[std::size_t(combo - 1)]);
        return index >= 0 && index < 16 ? v[std::size_t(index)] : INT32_MIN;
    };
    if (const int gas = stick(3); gas != INT32_MIN) {
        VrBarGas->setValue(gas);
        BarGas->setValue(gas);
        LGasWert->setText(QString::number(gas + 127));
    }
    // Yaw and roll map onto kScannerLeds steps, reversed: 127 gives 0, -127 gives 11, 0 gives 1397
    // / 254 = 5.
    if (const int yaw = stick(4); yaw != INT32_MIN)
        BarYaw->setValue((127 - yaw) * kScannerLeds / 254);
    if (const int roll = stick(2); roll != INT32_MIN)
        BarRoll->setValue((127 - roll) * kScannerLeds / 254);
    if (const int nick = stick(1); nick != INT32_MIN)
        BarNick->setValue(nick);
}

// ---- Help, reset, consistency ------------------------------------------------

namespace {
// The address is built through the translation, '#' becomes a space and the ends are trimmed.
// While the pages are hidden no help opens.
void openHelp(bool pagesVisible, const QString &page)
{
    QString address = platform::HelpPageAddress(kHelpPathText, page, [](const QString &t) { return Tr(t); });
    address = address.replace('#', ' ').trimmed();
    if (!pagesVisible)
        address.clear();
    // Part of the address comes from a language file: only web pages open.
    if (address.isEmpty() || !platform::IsWebAddress(address))
        return;
    platform::Dialogs().OpenUrl(address);
}
} // namespace

// A page index without a caption gives the bare "SV-Parameter/" page.
void TFSV_Config::BHelpClick()
{
    openHelp(PageControl1->isVisibleTo(this), "SV-Parameter/" + TabCaptions.value(ActivePage()));
}

void TFSV_Config::Label134Click() { openHelp(PageControl1->isVisibleTo(this), "UndervoltageSettings/"); }

// For set i (0 to 4), Yes requests code 21 + i and No 11 + i: set 3 gives 23 or 13. Cancel
// requests nothing.
void TFSV_Config::BResetClick()
{
    // Only sets 1 to 5 have reset codes; "ALL" or nothing chosen resets nothing.
    const int i = selectedIndex(SE_ParamSet2);
    if (i < 0 || i > 4)
        return;
    const int answer = platform::ShowMessage(
        this,
        Tr("You are going to reset the value of this parameter set to DEFAULT values.\n\n\rDo you also want to reset "
           "to channel mapping (YES) or keep the actual channel mapping (NO) ?"),
        Tr("WARNING"), platform::MsgIcon::Question, platform::MB_YESNOCANCEL);
    if (answer == platform::IDYES)
        Model.RequestParamSet(std::uint8_t(21 + i));
    else if (answer == platform::IDNO)
        Model.RequestParamSet(std::uint8_t(11 + i));
}

// Each adjustment is announced in its own information box before the control changes.
void TFSV_Config::CheckParamConsistency()
{
    auto info = [this](const char *text) {
        platform::ShowMessage(this, Tr(text), Tr("INFORMATION"), platform::MsgIcon::Information);
    };
    auto arrowsOff = [this] {
        for (const char *n : {"LoopUp", "LoopDown", "LoopLeft", "LoopRight"})
            setChecked(n, false);
    };
    bool looping = checked("LoopUp") || checked("LoopDown") || checked("LoopLeft") || checked("LoopRight");
    const int carefreeIndex = selectedIndex(Field("CBOrientationModeControl"));
    // Any CareFree choice other than indices 0 and 30 counts as active.
    const bool carefree = carefreeIndex != 0 && carefreeIndex != 30;
    if (looping && Model.CDirection != 0) {
        info("SV Orientation is not to front --> Looping feature disabled.");
        arrowsOff();
        // Once looping is off, the CareFree check below shows no second box.
        looping = false;
    }
    if (looping && carefree) {
        info("CareFree feature active --> Looping feature disabled.");
        arrowsOff();
    }
    QComboBox *refresh = Field("CBServoNickRefresh");
    // Only a whole-number refresh rate is checked; the rule may raise it for servos mapped to
    // outputs.
    if (int r = 0; settings::WholeNumber(refresh->currentText(), &r)) {
        if (const int raised = settings::RefreshRateForOutputs(r, servoPicks()); raised != r) {
            info("Servo refresh rate adjusted, because outputs are mapped to servos.");
            platform::SetComboText(refresh, QString::number(raised));
        }
    }
    QComboBox *descend = Field("CBDescendRange");
    bool okD = false, okM = false;
    const int d = descend->currentText().trimmed().toInt(&okD);
    const int m = Field("CBMaxFlyingRange")->currentText().trimmed().toInt(&okM);
    // A descend range of 0 is left alone. Otherwise one below the flying range becomes 10 more
    // than it: 300 and 200 give 310. At 2550 it becomes 2550 itself.
    if (okD && okM && d != 0 && d < m) {
        info("Descend range was too low - now adjusted to max. flying range + 10m.");
        platform::SetComboText(descend, QString::number(m == 2550 ? m : m + 10));
    }
}

#include "moc_USV_Config.cpp"
