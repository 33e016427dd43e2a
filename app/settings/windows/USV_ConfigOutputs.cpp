// The editor's controls that edit no number directly: the LED rows of the
// output page (bit masks kept in hidden fields), the motor mixer grid with its
// column check and picture, and the two orientation dials.
#include "USV_Config.h"
#include "FormParts.h"
#include "PageWidgets.h"

#include "settings/model/OutputMixerRules.h"
#include "settings/model/SettingsNeeds.h"

#include "platform/widgets/LedMatrix.h"
#include "platform/widgets/SetFromCode.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using settings::Tr;
using settings::form::formText;

namespace {

// Describes one LED row of the output page: its caption, the object-name prefix of its LEDs, the
// hidden field that holds the row's bit mask as decimal text, the name of its "active" box, and
// the colour of a lit LED.
struct RowSpec {
    const char *caption;
    const char *ledPrefix;
    const char *field;
    // An empty string means the row has no box; buildOutputPage and OutputRowChange both test only
    // its first character to tell warning rows from plain ones.
    const char *active;   // the warning rows' "active" box
    QColor color;
};
// Indexed directly by OutputRow, so the order must match RowJ16, RowJ17, RowWarnJ16, RowWarnJ17;
// the test "r <= RowJ17" in buildOutputPage relies on the two plain rows coming first.
const RowSpec kRows[4] = {
    {"Out1 Bitmask:", "J16_", "CB_J16_Bitmask", "", QColor(0, 220, 0)},
    {"Out2 Bitmask:", "J17_", "CB_J17_Bitmask", "", QColor(0, 220, 0)},
    {"Undervoltage \r\nWarn. Bitmask (Out1):", "WARN_J16_", "CB_WARN_J16_Bitmask", "CBWarnOut1Active", QColor(230, 0, 0)},
    {"Undervoltage \r\nWarn. Bitmask (Out2):", "WARN_J17_", "CB_WARN_J17_Bitmask", "CBWarnOut2Active", QColor(230, 0, 0)},
};

// The mixer grid as the classic form spaced it: 45-pixel fields 5 apart,
// rows 1 apart, the grid 10 in from the page. Fields and captions grow with
// the font, so the spacing is all that stays fixed.
constexpr int kEditWidth = 45;
constexpr int kMixerColumnGap = 5;
constexpr int kMixerRowGap = 1;
constexpr int kMixerMargin = 10;
// checkPicture draws on fixed coordinates inside this square, so changing it means redrawing both
// signs.
constexpr int kIconSize = 18;
// Extra height below the icons, added to the minimum height of the icon row.
constexpr int kIconGap = 3;
// Motors are the grid rows and columns its columns; MixerEdits is filled row by row, so edit i
// sits at motor i / kColumns, column i % kColumns.
constexpr int kMotors = settings::mixbyte::MotorCount;
constexpr int kColumns = settings::mixbyte::Columns;

// ImageList1: 0 the warning sign of the column check, 1 the all-right sign.
QPixmap checkPicture(int index)
{
    QPixmap pm(kIconSize, kIconSize);
    // Starts transparent so only the shape covers the label's background.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Index 0 gives the yellow triangle, and any other index gives the green circle with a tick.
    if (index == 0) {
        QPainterPath triangle;
        triangle.moveTo(9, 1);
        triangle.lineTo(17, 16);
        triangle.lineTo(1, 16);
        triangle.closeSubpath();
        p.fillPath(triangle, QColor(255, 200, 0));
        p.setPen(QPen(Qt::black, 1));
        p.drawPath(triangle);
        p.setPen(QPen(Qt::black, 2));
        // The stroke and dot of the exclamation mark inside the triangle.
        p.drawLine(QPointF(9, 6), QPointF(9, 11));
        p.drawPoint(QPointF(9, 14));
    } else {
        p.setBrush(QColor(0, 160, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, 1, 16, 16));
        p.setPen(QPen(Qt::white, 2));
        p.drawPolyline(QPolygonF{QPointF(5, 9), QPointF(8, 12), QPointF(13, 6)});
    }
    return pm;
}

QToolButton *arrowButton(QWidget *parent, const char *name, Qt::ArrowType arrow)
{
    // The fixed 20x16 size lets the two buttons stack into a compact spinner beside a dial.
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setArrowType(arrow);
    b->setFixedSize(20, 16);
    return b;
}

// A dial with its spinner (up above down) beside it.
QWidget *dialWithSpinner(QWidget *parent, settings::CompassDial *dial, QToolButton *up, QToolButton *down,
                         const char *spinnerName)
{
    // The up and down buttons are created elsewhere with the page as parent and are reparented
    // here into the spinner; the caller keeps the pointers for connecting later.
    auto *holder = new QWidget(parent);
    auto *h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(dial);
    auto *spinner = new QWidget(holder);
    spinner->setObjectName(spinnerName);
    auto *v = new QVBoxLayout(spinner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    up->setParent(spinner);
    down->setParent(spinner);
    v->addWidget(up);
    v->addWidget(down);
    // Centres the spinner against the dial, and the stretch keeps both at the left edge.
    h->addWidget(spinner, 0, Qt::AlignVCenter);
    h->addStretch(1);
    return holder;
}

QLabel *mixerPicture(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    // A fixed 160x160 label; showMixerPictures scales the model's picture to this size, keeping
    // its aspect ratio.
    l->setFixedSize(160, 160);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

// ---- Output page -------------------------------------------------------------

void TFSV_Config::buildOutputPage(QWidget *page, QVBoxLayout *layout)
{
    // Column 0 holds captions and columns 1–2 the LED strips and hints; the stretch set on column
    // 3 at the end takes any extra width.
    auto *grid = new QGridLayout;
    int row = 0;
    // Builds the strip for kRows[r], stores each LED in OutputLeds[r][bit] and moves down one grid
    // row.
    auto ledRow = [&](int r) {
        auto *strip = new QWidget(page);
        auto *h = new QHBoxLayout(strip);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(3);
        for (int bit = 0; bit < settings::kLedsPerRow; ++bit) {
            auto *led = new settings::LedButton(strip);
            // Names run from prefix plus 0 to prefix plus kLedsPerRow-1, e.g. "WARN_J17_0".
            led->setObjectName(QString::fromLatin1(kRows[r].ledPrefix) + QString::number(bit));
            led->SetColor(kRows[r].color);
            // Only the last LED of the two plain rows gets the idle-level tip; the warning rows
            // have none.
            if (bit == settings::kLedsPerRow - 1 && r <= RowJ17)
                led->setToolTip(Tr("Idle level"));
            // A hidden warning row keeps its place, so its "active" box stays put.
            QSizePolicy keep = led->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            led->setSizePolicy(keep);
            h->addWidget(led);
            // OutputRowChange, OutputLedClick and connectOutputsAndMixer reach the LEDs only
            // through this table, so the page must be built before those run.
            OutputLeds[std::size_t(r)][std::size_t(bit)] = led;
        }
        // Only the two warning rows have an "active" box, placed after their LEDs.
        if (*kRows[r].active) {
            h->addSpacing(8);
            h->addWidget(addCheck(strip, kRows[r].active, "active"));
        }
        h->addStretch(1);
        grid->addWidget(new QLabel(formText(kRows[r].caption), page), row, 0);
        grid->addWidget(strip, row, 1, 1, 2);
        ++row;
    };
    // Makes the "only after motor start" row: a blink box and a level LED created hidden. The LED
    // is stored through the reference into J16_Pegel or J17_Pegel, and Action1Execute later shows
    // it while the box is checked.
    auto motorRow = [&](const char *blink, settings::LedButton *&level, const char *levelName) {
        auto *strip = new QWidget(page);
        auto *h = new QHBoxLayout(strip);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(addCheck(strip, blink, ""));
        level = new settings::LedButton(strip, true);
        level->setObjectName(levelName);
        level->setToolTip(Tr("Motor off, LED output level"));
        level->hide();
        h->addWidget(level);
        h->addStretch(1);
        grid->addWidget(new QLabel(formText("Only active after motor start:"), page), row, 0);
        grid->addWidget(strip, row, 1, 1, 2);
        ++row;
    };
    // Each output gets, in order, a hint row, its LED row, its timing field, its motor row, its
    // warning row and a 12-pixel spacer row.
    for (int out = 0; out < 2; ++out) {
        auto *hint = new QLabel(formText("Click to change sequence:"), page);
        grid->addWidget(hint, row++, 1, 1, 2);
        ledRow(out == 0 ? RowJ16 : RowJ17);
        addValueField(page, grid, row, 0, out == 0 ? "CB_J16_Timing" : "CB_J17_Timing",
                      formText(out == 0 ? "Out1 Timing:" : "Out2 Timing:"), formText("[in 10ms]"));
        if (out == 0)
            motorRow("ChkBlinkMotorActive", J16_Pegel, "J16_Pegel");
        else
            motorRow("ChkBlinkMotorActive2", J17_Pegel, "J17_Pegel");
        ledRow(out == 0 ? RowWarnJ16 : RowWarnJ17);
        grid->setRowMinimumHeight(row++, 12);
    }
    auto *automatic = new QHBoxLayout;
    automatic->addWidget(addCheck(page, "ChkOut1Automatic", "combine with WP-Event"));
    automatic->addStretch(1);
    grid->addLayout(automatic, row++, 0, 1, 3);
    addValueField(page, grid, row, 0, "CBOut1AutomaticParameter", formText("AutoTrigger every:"),
                  formText("[meter] in Distance"));
    addValueField(page, grid, row, 0, "CBAutoTriggerAltitude", formText("AutoTrigger every:"),
                  formText("[meter] in Altitude"));
    // The href is only there to make the text a link; connectRules finds this label by the name
    // "Label112" and sends linkActivated to Label112Click.
    auto *go = new QLabel("<a href=\"#\">" + Tr("Go to servo output configuration...") + "</a>", page);
    go->setObjectName("Label112");
    grid->addWidget(go, row++, 0, 1, 3);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
}

// Reads the row's bit mask from its hidden field as base-10 text and lights each LED as LedLit
// says for that bit. If the text is no whole number, it returns and leaves the LEDs as they were.
// Warning rows also hide all their LEDs while their active box is off; plain rows never change
// visibility.
void TFSV_Config::OutputRowChange(OutputRow row)
{
    const RowSpec &spec = kRows[row];
    bool ok = false;
    const int pattern = Field(QLatin1String(spec.field))->currentText().trimmed().toInt(&ok, 10);
    if (!ok)
        return;
    const bool warn = *spec.active != '\0';
    const bool shown = !warn || checked(spec.active);
    for (int bit = 0; bit < settings::kLedsPerRow; ++bit) {
        settings::LedButton *led = OutputLeds[std::size_t(row)][std::size_t(bit)];
        led->SetLit(settings::LedLit(pattern, bit));
        if (warn)
            led->setVisible(shown);
    }
}

// Toggles the clicked LED first, then builds the new mask from the old one, the bit's weight and
// the LED's new state, and writes it back as decimal text. If the field holds no number, it
// returns before touching the LED, so LEDs and field stay in step.
void TFSV_Config::OutputLedClick(OutputRow row, int bit)
{
    QComboBox *field = Field(QLatin1String(kRows[row].field));
    bool ok = false;
    const int pattern = field->currentText().trimmed().toInt(&ok, 10);
    if (!ok)
        return;
    settings::LedButton *led = OutputLeds[std::size_t(row)][std::size_t(bit)];
    led->SetLit(!led->Lit());
    const int next = settings::PatternAfterLedClick(pattern, settings::LedWeight(bit), led->Lit());
    platform::SetComboText(field, QString::number(next));
}

// Outside a fill, the warning field is rewritten from its text and the box state by
// WarnFieldAfterActive, then the row is redrawn so its LEDs show or hide with the box.
void TFSV_Config::WarnActiveClick(OutputRow row)
{
    // While a set is shown its field comes with it, and the rows follow after.
    if (Model.FillingControls)
        return;
    QComboBox *field = Field(QLatin1String(kRows[row].field));
    platform::SetComboText(field, settings::WarnFieldAfterActive(field->currentText(), checked(kRows[row].active)));
    OutputRowChange(row);
}

void TFSV_Config::TabSheet13Show()
{
    // Redraws all four LED rows from their fields.
    for (OutputRow row : {RowJ16, RowJ17, RowWarnJ16, RowWarnJ17})
        OutputRowChange(row);
}

// The null checks cover calls made before buildOutputPage has created the level LEDs.
void TFSV_Config::Action1Execute()
{
    if (J16_Pegel)
        J16_Pegel->setVisible(checked("ChkBlinkMotorActive"));
    if (J17_Pegel)
        J17_Pegel->setVisible(checked("ChkBlinkMotorActive2"));
}

// CDirection and CCamDirection are used unchecked, so buildMixerPage and buildCameraDial must have
// run first.
void TFSV_Config::ShowOutputsAndDials()
{
    TabSheet13Show();
    CDirection->SetHeading(Model.CDirection);
    CCamDirection->SetHeading(Model.CCamDirection);
}

// ---- Camera page: its dial and the legend of the servo values --------------------

void TFSV_Config::buildCameraDial(QWidget *page, QVBoxLayout *layout)
{
    // Legend only: lit beside "on:", dark beside "off:".
    const char *const cells[4] = {"CBServo3OnValue_Cell", "CBServo3OffValue_Cell", "CBServo4OnValue_Cell",
                                  "CBServo4OffValue_Cell"};
    // Each cell must already exist on the page under its name, since the cell is used without a
    // check; the LED goes to the front of the cell's layout only if that layout is horizontal.
    for (int k = 0; k < 4; ++k) {
        auto *cell = page->findChild<QWidget *>(QLatin1String(cells[k]));
        auto *led = new platform::TLed(cell);
        led->setObjectName(QString("VrUserLed%1").arg(k + 1));
        led->setFixedSize(16, 16);
        // Even k are the "On" cells (Servo3 on, Servo4 on), so they are lit and the "Off" cells
        // stay dark.
        led->SetActive(k % 2 == 0);
        if (auto *h = qobject_cast<QHBoxLayout *>(cell->layout()))
            h->insertWidget(0, led);
        VrUserLeds[std::size_t(k)] = led;
    }
    auto *row = new QHBoxLayout;
    CCamDirection = new settings::CompassDial(page);
    CCamDirection->setObjectName("CCamDirection");
    BCCamDirectionUp = arrowButton(page, "BCCamDirectionUp", Qt::UpArrow);
    BCCamDirectionDown = arrowButton(page, "BCCamDirectionDown", Qt::DownArrow);
    row->addWidget(dialWithSpinner(page, CCamDirection, BCCamDirectionUp, BCCamDirectionDown, "BCCamDirection"));
    ImageMixer2 = mixerPicture(page, "ImageMixer2");
    row->addWidget(ImageMixer2);
    row->addStretch(1);
    layout->addLayout(row);
}

// ---- Mixer page --------------------------------------------------------------

void TFSV_Config::buildMixerPage(QWidget *page, QVBoxLayout *layout)
{
    // Lays out a fixed-size grid of mixer edits on the left and, beside it, the caption, the name
    // field, the Load/Save buttons, the picture and the orientation dial.
    auto *columns = new QHBoxLayout;
    auto *grid = new QWidget(page);
    grid->setObjectName("PMixerGrid");
    grid->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *cells = new QGridLayout(grid);
    cells->setContentsMargins(kMixerMargin, kMixerMargin, kMixerMargin, kMixerMargin);
    cells->setHorizontalSpacing(kMixerColumnGap);
    cells->setVerticalSpacing(kMixerRowGap);
    QFont bold = grid->font();
    bold.setBold(true);
    // A field holds the widest value it takes, in its bold font.
    const QFontMetrics digits(bold);
    // For example, if "-128" is 30 pixels wide in bold, 42 is below the minimum and 45 is used; at
    // 40 pixels the width becomes 52.
    const int editWidth = std::max(kEditWidth, digits.horizontalAdvance(QStringLiteral("-128")) + 12);
    // The trailing spaces are part of the translation keys, so they must stay as written.
    const char *const heads[kColumns] = {"Gas ", "Nick", "Roll", "Yaw "};
    for (int c = 0; c < kColumns; ++c) {
        auto *head = new QLabel(Tr(heads[c]), grid);
        head->setFont(bold);
        cells->addWidget(head, 0, c + 1, Qt::AlignHCenter | Qt::AlignBottom);
    }
    for (int r = 0; r < kMotors; ++r) {
        auto *motor = new QLabel("Motor " + QString::number(r + 1) + ":", grid);
        motor->setFont(bold);
        cells->addWidget(motor, r + 1, 0);
        for (int c = 0; c < kColumns; ++c) {
            // Row-major index: motor r+1 in column c is MixerEdit(kColumns*r + c + 1); e.g. r = 1,
            // c = 2 gives i = kColumns + 2.
            const int i = kColumns * r + c;
            // The edit's own Min and Max come from these model limits and are checked again when
            // the edit is left in connectOutputsAndMixer.
            auto *edit = new settings::MixerEdit(settings::ParamEditorModel::kMixerEditMin,
                                                 settings::ParamEditorModel::kMixerEditMax, grid);
            edit->setObjectName(QString("MixerEdit%1").arg(i + 1));
            edit->setFont(bold);
            edit->setFixedWidth(editWidth);
            cells->addWidget(edit, r + 1, c + 1);
            MixerEdits[std::size_t(i)] = edit;
        }
    }
    // One icon cell under each column; CheckMixerSums fills only icons 1 to 3, so the first
    // column's icon stays empty.
    for (int c = 0; c < kColumns; ++c) {
        auto *icon = new QLabel(grid);
        icon->setObjectName(QString("MixerCheckIcon%1").arg(c + 1));
        icon->setFixedSize(kIconSize, kIconSize);
        icon->setAttribute(Qt::WA_TranslucentBackground);
        cells->addWidget(icon, kMotors + 1, c + 1, Qt::AlignHCenter | Qt::AlignBottom);
        MixerCheckIcons[std::size_t(c)] = icon;
    }
    // Keeps the icon row tall enough for an icon plus the gap even while the icons are empty.
    cells->setRowMinimumHeight(kMotors + 1, kIconSize + kIconGap);
    columns->addWidget(grid);

    auto *side = new QVBoxLayout;
    side->addWidget(new QLabel(formText("Motor mixer (GLOBAL for all settings)\r\n(100% - 64)"), page));
    auto *name = new QHBoxLayout;
    name->addWidget(new QLabel(Tr("Name:"), page));
    EMixerName = new QLineEdit(page);
    EMixerName->setObjectName("EMixerName");
    name->addWidget(EMixerName);
    side->addLayout(name);
    auto *buttons = new QHBoxLayout;
    BloadMixer = new QPushButton(Tr("Load..."), page);
    BloadMixer->setObjectName("BloadMixer");
    BloadMixer->setToolTip(Tr("Load mixer setup from file..."));
    BsaveMixer = new QPushButton(Tr("Save..."), page);
    BsaveMixer->setObjectName("BsaveMixer");
    BsaveMixer->setToolTip(Tr("Save to mixer setup to file..."));
    for (QPushButton *b : {BloadMixer, BsaveMixer}) {
        // Keeps these buttons from becoming the dialog's default button, which Enter would press.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    side->addLayout(buttons);
    ImageMixer = mixerPicture(page, "ImageMixer");
    side->addWidget(ImageMixer);
    CDirection = new settings::CompassDial(page);
    CDirection->setObjectName("CDirection");
    BCDirectionUp = arrowButton(page, "BCDirectionUp", Qt::UpArrow);
    BCDirectionDown = arrowButton(page, "BCDirectionDown", Qt::DownArrow);
    side->addWidget(dialWithSpinner(page, CDirection, BCDirectionUp, BCDirectionDown, "BCDirection"));
    side->addWidget(new QLabel(formText("Orientation has to be set in each setting !"), page));
    side->addStretch(1);
    columns->addLayout(side);
    columns->addStretch(1);
    layout->addLayout(columns);
    layout->addStretch(1);
}

// Connects the pointers stored by the build functions, so it must run after all three pages are
// built.
void TFSV_Config::connectOutputsAndMixer()
{
    for (OutputRow row : {RowJ16, RowJ17, RowWarnJ16, RowWarnJ17})
        for (int bit = 0; bit < settings::kLedsPerRow; ++bit)
            connect(OutputLeds[std::size_t(row)][std::size_t(bit)], &QAbstractButton::clicked, this,
                    [this, row, bit] { OutputLedClick(row, bit); });
    connect(Box("CBWarnOut1Active"), &QAbstractButton::toggled, this, [this] { CBWarnOut1ActiveClick(); });
    connect(Box("CBWarnOut2Active"), &QAbstractButton::toggled, this, [this] { CBWarnOut2ActiveClick(); });

    // On leaving an edit, a whole number within Min..Max is taken as typed; anything else goes to
    // VrNumEdit1Error. Either way, VrNumEdit1Exit then copies the value into the model and
    // rechecks the sums.
    for (settings::MixerEdit *edit : MixerEdits)
        connect(edit, &settings::MixerEdit::Left, this, [this, edit] {
            int v = 0;
            if (edit->TypedValue(&v) && v >= edit->Min() && v <= edit->Max())
                edit->SetValue(v);
            else
                VrNumEdit1Error(edit);
            VrNumEdit1Exit(edit);
        });
    connect(EMixerName, &QLineEdit::textChanged, this, [this](const QString &t) { Model.EMixerName = t; });
    connect(BloadMixer, &QPushButton::clicked, this, [this] { Model.BloadMixerClick(); });
    connect(BsaveMixer, &QPushButton::clicked, this, [this] { Model.BsaveMixerClick(); });
    connect(BCDirectionDown, &QToolButton::clicked, this, [this] { BCDirectionDownClick(); });
    connect(BCDirectionUp, &QToolButton::clicked, this, [this] { BCDirectionUpClick(); });
    connect(BCCamDirectionDown, &QToolButton::clicked, this, [this] { BCCamDirectionDownClick(); });
    connect(BCCamDirectionUp, &QToolButton::clicked, this, [this] { BCCamDirectionUpClick(); });

    // The model calls these hooks to push its changes back to the widgets.
    settings::EditorView &v = Model.View;
    // A mixer arrived or was loaded into the model: the grid and the names show it.
    v.CheckMixerSums = [this] {
        showMixerInControls();
        CheckMixerSums();
    };
    v.MixerPictureChanged = [this] { showMixerPictures(); };
    v.Beep = [] { QApplication::beep(); };
    // This runs after the textChanged connection, so the model's EMixerName also becomes "empty".
    EMixerName->setText(QStringLiteral("empty"));
}

void TFSV_Config::showMixerInControls()
{
    // Copies kMixerEditCount values, so MixerEdits must hold at least that many edits.
    for (int i = 0; i < settings::ParamEditorModel::kMixerEditCount; ++i)
        MixerEdits[std::size_t(i)]->SetValue(Model.MixerEdits[std::size_t(i)]);
    EMixerName->setText(Model.EMixerName);
    // EMixerNameEasy is not created in this file and must exist before this runs.
    EMixerNameEasy->setText(Model.EMixerNameEasy);
}

void TFSV_Config::VrNumEdit1Error(settings::MixerEdit *edit)
{
    // A text that is no number keeps the value the edit held.
    int v = edit->Value();
    // v starts as the value the edit already held and is overwritten only by a parsed text;
    // ClampMixerValue then pulls an out-of-range number back into range.
    edit->TypedValue(&v);
    edit->SetValue(settings::ClampMixerValue(v));
    // Beeps only if the hook was set, which connectOutputsAndMixer does.
    if (Model.View.Beep)
        Model.View.Beep();
}

void TFSV_Config::VrNumEdit1Exit(settings::MixerEdit *edit)
{
    // An edit not found in MixerEdits leaves the model unchanged, but the sums are still
    // rechecked.
    const auto it = std::find(MixerEdits.begin(), MixerEdits.end(), edit);
    if (it != MixerEdits.end())
        Model.MixerEdits[std::size_t(it - MixerEdits.begin())] = edit->Value();
    CheckMixerSums();
}

void TFSV_Config::CheckMixerSums()
{
    // Three sums go onto icons 1 to 3, the columns after the first. A sum of exactly 0 gets the
    // all-right sign and its tip, and any other sum gets the warning sign.
    const std::array<int, 3> sums = settings::MixerColumnSums(Model.MixerEdits);
    for (int c = 0; c < 3; ++c) {
        QLabel *icon = MixerCheckIcons[std::size_t(c + 1)];
        icon->clear();
        const bool off = sums[std::size_t(c)] != 0;
        icon->setPixmap(checkPicture(off ? 0 : 1));
        icon->setToolTip(Tr(off ? "Please check your values !" : "Values are okay"));
    }
}

void TFSV_Config::TabMotorMixerShow() { Model.ShowMixerPicture(); }

void TFSV_Config::showMixerPictures()
{
    // ImageMixerEasy is used unchecked, like the other two labels. A null model picture clears all
    // three; otherwise each label gets the picture scaled to its own size.
    for (QLabel *l : {ImageMixer, ImageMixer2, ImageMixerEasy}) {
        if (Model.MixerPicture.isNull())
            l->clear();
        else
            l->setPixmap(QPixmap::fromImage(Model.MixerPicture.scaled(l->size(), Qt::KeepAspectRatio,
                                                                      Qt::SmoothTransformation)));
    }
}

// ---- Orientation dials -------------------------------------------------------

void TFSV_Config::turnDial(bool mixer, bool down)
{
    // A reference into the model, so the turned heading is stored there directly.
    int &heading = mixer ? Model.CDirection : Model.CCamDirection;
    heading = down ? settings::DialTurnedDown(heading) : settings::DialTurnedUp(heading);
    (mixer ? CDirection : CCamDirection)->SetHeading(heading);
    // The orientation field gets the step number of the new heading, keeping field, dial and model
    // in agreement.
    platform::SetComboText(Field(mixer ? "CBOrientation" : "CBCamOrientation"),
                           QString::number(settings::DialStepNumber(heading)));
}

void TFSV_Config::BCDirectionDownClick() { turnDial(true, true); }
void TFSV_Config::BCDirectionUpClick() { turnDial(true, false); }
void TFSV_Config::BCCamDirectionDownClick() { turnDial(false, true); }
void TFSV_Config::BCCamDirectionUpClick() { turnDial(false, false); }
