/*
 * Builds the waypoint generator tool window: pages for area-grid, circle and panorama patterns, a
 * page that creates a new map, a page that draws a grid overlay, and shared waypoint presets with
 * a Generate panel. A map click reaches MapClicked through FollowMap and arms Generate.
 * BGenerateClick then reads the current page's edits into parameters, has the missions model
 * compute the pattern at the map's target point, and addPattern feeds the points one at a time
 * into the waypoint list through that list's preset edits. Edit values, window placement and the
 * overlay's named values in m_named live in one form-storage section. They are restored once in
 * the constructor and saved on every hide and at destruction; the overlay values are also saved on
 * Draw Grid.
 */
#include "UWPGenerator.h"

#include "missions/model/MapCompanions.h"

#include "UCameraTool.h"
#include "UWPGeneratorParts.h"
#include "UWaypointList.h"

#include "missions/model/CameraFootprint.h"
#include "missions/model/MissionsNeeds.h"

#include "common/translation/MultiLang.h"
#include "platform/Dialogs.h"
#include "platform/FirstUse.h"
#include "platform/InitSteps.h"
#include "platform/widgets/OnScreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

TFWPGenerator *FWPGenerator = nullptr;

namespace mp = missions;
using missions::Tr;

namespace {

// The overlay's named values and their defaults.
struct NamedDefault {
    const char *name;
    QVariant value;
};
// The colour entries are plain integers that go through SetColourBoxValue and come back from
// ColourBoxValue.
const NamedDefault kNamedValues[] = {
    {"GridCenterX", 0.0},          {"GridCenterY", 0.0},           {"DrawGrid", true},
    {"DrawRadius", true},          {"Radius1", 100.0},             {"Radius2", 250.0},
    {"GridWidth", 100.0},          {"GridHeight", 100.0},          {"ColorGrid", 8421504},
    {"ColorRadius", 12632256},     {"DrawFlyingRange", true},      {"DrawDescendRange", true},
    {"ColorFlyingRange", 16711935}, {"ColorDescendRange", 255},    {"ColorOperatingRange", 65280},
    {"DrawOperatingRange", false},
};

// "New Map" starts at, and "Copy SV position" falls back to, a neutral place
// (settings of this window's section).
constexpr double kFallbackLat = 29.977186, kFallbackLon = 31.132915;
// Distances are free; this keeps them finite.
constexpr double kAnyDistance = 1e9;

// The range is set before the value, so a default outside the range is clamped by the spin box.
QSpinBox *spin(QWidget *parent, const char *name, int lo, int hi, int value)
{
    auto *e = new QSpinBox(parent);
    e->setObjectName(QLatin1String(name));
    e->setRange(lo, hi);
    e->setValue(value);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// The C locale makes the decimal separator a point whatever the system locale is. Decimals are set
// first because the spin box rounds its range and value to that many places.
QDoubleSpinBox *real(QWidget *parent, const char *name, double lo, double hi, double value, int decimals)
{
    auto *e = new QDoubleSpinBox(parent);
    e->setObjectName(QLatin1String(name));
    e->setLocale(QLocale::c());
    e->setDecimals(decimals);
    e->setRange(lo, hi);
    e->setValue(value);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QCheckBox *check(QWidget *parent, const char *name, const char *text, bool on)
{
    auto *c = new QCheckBox(Tr(QLatin1String(text)), parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(on);
    return c;
}

QPushButton *button(QWidget *parent, const char *name, const char *text)
{
    auto *b = new QPushButton(Tr(QLatin1String(text)), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A button on a panel at the bottom of a page.
QPushButton *bottomButton(QWidget *page, const char *name, const char *text)
{
    // Requires that the page already has a layout; each page builder creates its QVBoxLayout
    // before calling this.
    auto *panel = new QFrame(page);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(panel);
    QPushButton *b = button(panel, name, text);
    layout->addWidget(b);
    page->layout()->addWidget(panel);
    return b;
}

QLabel *picture(QWidget *parent, mp::PatternKind kind)
{
    auto *l = new QLabel(parent);
    l->setPixmap(mp::PatternPicture(kind));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A value for one of the list's preset edits: a value outside the edit's
// range is an input error there, which the list turns into 0.
void setListValue(QSpinBox *edit, int value)
{
    // Example: 300 given to a list edit whose range is 0 to 255 is written as 0, matching what the
    // list does with bad input.
    edit->setValue(value >= edit->minimum() && value <= edit->maximum() ? value : 0);
}
void setListValue(QDoubleSpinBox *edit, double value)
{
    edit->setValue(value >= edit->minimum() && value <= edit->maximum() ? value : 0);
}

} // namespace

// The order matters. The storage is bound before anything reads it. m_named holds its defaults
// before restoreSettings replaces them. The widgets exist before they are translated and restored.
// The grid centre is read last, so a stored centre wins over the default.
TFWPGenerator::TFWPGenerator(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FWPGenerator");
    FormStorage1.BelongTo(this);
    platform::ShowInitStep(4, "WP Generator");
    setWindowTitle(QStringLiteral("Waypoint Generator"));
    // A sizeable tool window that stays on top.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    for (const NamedDefault &d : kNamedValues)
        m_named.insert(QLatin1String(d.name), d.value);
    buildWindow();
    FormCreate();
    restoreSettings();
    // GridCenterX holds the longitude and GridCenterY the latitude, here and in BDrawGridClick.
    FGridCenterLon = NamedValue(QStringLiteral("GridCenterX")).toDouble();
    FGridCenterLat = NamedValue(QStringLiteral("GridCenterY")).toDouble();
}

// Reads the centre straight from the section, so callers do not need a window. The latitude
// (GridCenterY) comes first; a missing key falls back to the table default.
TFWPGenerator::GridCentre TFWPGenerator::StoredGridCentre()
{
    const platform::TFormStorage storage(QString::fromLatin1(kSection));
    auto stored = [&storage](const char *name) {
        for (const NamedDefault &d : kNamedValues)
            if (qstrcmp(d.name, name) == 0)
                return storage.Value(QLatin1String(name), d.value).toDouble();
        return 0.0;
    };
    return {stored("GridCenterY"), stored("GridCenterX")};
}

TFWPGenerator::~TFWPGenerator()
{
    // Saving here as well as on hide keeps values changed while hidden, such as those set by
    // TakeCameraValues.
    saveSettings();
}

// ---------------------------------------------------------------- building

void TFWPGenerator::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setDocumentMode(true);
    // Every page's tab in view, in any font.
    PageControl1->setUsesScrollButtons(false);
    PageControl1->tabBar()->setExpanding(false);
    PageControl1->setUsesScrollButtons(false);
    // The pages are built before any tab is added; the order of the addTab calls below sets the
    // tab indices.
    TabGrid = buildAreaPage();
    TabCircle = buildCirclePage();
    TabPano = buildPanoramaPage();
    TabNewMap = buildNewMapPage();
    TabDrawGrid = buildDrawGridPage();
    PageControl1->addTab(TabGrid, Tr(QStringLiteral("Area")));
    PageControl1->addTab(TabCircle, Tr(QStringLiteral("Circle")));
    PageControl1->addTab(TabPano, Tr(QStringLiteral("Panorama")));
    PageControl1->addTab(TabNewMap, Tr(QStringLiteral("New Map")));
    PageControl1->addTab(TabDrawGrid, Tr(QStringLiteral("Draw Grid")));
    outer->addWidget(PageControl1);
    // One preset block serves the three pattern pages; PageControl1Change shows only the rows the
    // current page uses.
    outer->addWidget(buildPresets());
    outer->addStretch(1);

    PGenerate = new QFrame(this);
    PGenerate->setObjectName("PGenerate");
    static_cast<QFrame *>(PGenerate)->setFrameShape(QFrame::StyledPanel);
    auto *g = new QVBoxLayout(PGenerate);
    g->setContentsMargins(4, 4, 4, 4);
    BGenerate = button(PGenerate, "BGenerate", "Generate");
    // Stays disabled until MapClicked. GeneratorArmed reports this state, and FormActivate warns
    // while it is off.
    BGenerate->setEnabled(false);
    BConvertAutoTrigger = button(PGenerate, "BConvertAutoTrigger", "Convert to AutoTrigger");
    g->addWidget(BGenerate);
    g->addWidget(BConvertAutoTrigger);
    outer->addWidget(PGenerate);

    connect(BGenerate, &QPushButton::clicked, this, &TFWPGenerator::BGenerateClick);
    connect(BConvertAutoTrigger, &QPushButton::clicked, this, &TFWPGenerator::BConvertAutoTriggerClick);
    // currentChanged passes an index that PageControl1Change ignores; the handler reads the
    // current widget itself.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFWPGenerator::PageControl1Change);
    setMinimumHeight(600);
    resize(300, 665);
}

QWidget *TFWPGenerator::buildAreaPage()
{
    auto *page = new QWidget;
    page->setObjectName("TabGrid");
    auto *v = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    top->addWidget(picture(page, mp::PatternKind::Area), 1);
    BOpenCameraTool = new QToolButton(page);
    BOpenCameraTool->setObjectName("BOpenCameraTool");
    BOpenCameraTool->setToolTip(Tr(QStringLiteral("Open camera tool...")));
    BOpenCameraTool->setText(QStringLiteral("\u25A3"));
    BOpenCameraTool->setAutoRaise(true);
    top->addWidget(BOpenCameraTool, 0, Qt::AlignTop | Qt::AlignRight);
    v->addLayout(top);
    auto *f = new QFormLayout;
    // Negative distances are accepted. With 0 decimals the value is a whole number of metres.
    EMeterx = real(page, "EMeterx", -kAnyDistance, kAnyDistance, 30, 0);
    EXPoints = spin(page, "EXPoints", 1, 100, 4);
    EMetery = real(page, "EMetery", -kAnyDistance, kAnyDistance, 15, 0);
    EYPoints = spin(page, "EYPoints", 1, 100, 3);
    EWinkel = spin(page, "EWinkel", -359, 359, 0);
    f->addRow(Tr(QStringLiteral("Distance X [m]")), EMeterx);
    f->addRow(Tr(QStringLiteral("#WPs in X")), EXPoints);
    f->addRow(Tr(QStringLiteral("Distance Y [m]")), EMetery);
    f->addRow(Tr(QStringLiteral("#WPs in Y")), EYPoints);
    f->addRow(Tr(QStringLiteral("Grid Rotation [°]")), EWinkel);
    v->addLayout(f);
    CBAddCurveDelayTime = check(page, "CBAddCurveDelayTime", "Add 1sec Curve DelayTime", true);
    CBHeadingAlwaysToFront = check(page, "CBHeadingAlwaysToFront", "Heading always to next WP", false);
    v->addWidget(CBAddCurveDelayTime);
    v->addWidget(CBHeadingAlwaysToFront);
    v->addStretch(1);
    connect(BOpenCameraTool, &QToolButton::clicked, this, &TFWPGenerator::BOpenCameraToolClick);
    return page;
}

QWidget *TFWPGenerator::buildCirclePage()
{
    auto *page = new QWidget;
    page->setObjectName("TabCircle");
    auto *v = new QVBoxLayout(page);
    v->addWidget(picture(page, mp::PatternKind::Circle));
    auto *f = new QFormLayout;
    ERadiusCircle = real(page, "ERadiusCircle", 1, 500, 25, 1);
    ECircleNumWP = spin(page, "ECircleNumWP", 1, 100, 10);
    ECircleRotation = spin(page, "ECircleRotation", -359, 359, 0);
    // The default of 360 is a full circle; the lowest arc is 5 degrees.
    EArcAngle = spin(page, "EArcAngle", 5, 360, 360);
    f->addRow(Tr(QStringLiteral("Radius [m]")), ERadiusCircle);
    f->addRow(Tr(QStringLiteral("#WPs")), ECircleNumWP);
    f->addRow(Tr(QStringLiteral("Circle Rotation [°]")), ECircleRotation);
    f->addRow(Tr(QStringLiteral("Arc Angle [°]")), EArcAngle);
    v->addLayout(f);
    // Index 0 is CW and 1 is CCW; the generator treats index 1 as counter-clockwise.
    RGCircleDirection = new mp::TRadioGroup(Tr(QStringLiteral("Direction")), {QStringLiteral("CW"), QStringLiteral("CCW")}, page);
    RGCircleDirection->setObjectName("RGCircleDirection");
    v->addWidget(RGCircleDirection);
    CBCloseCircle = check(page, "CBCloseCircle", "Add point to close circle", false);
    v->addWidget(CBCloseCircle);
    v->addStretch(1);
    return page;
}

QWidget *TFWPGenerator::buildPanoramaPage()
{
    auto *page = new QWidget;
    page->setObjectName("TabPano");
    auto *v = new QVBoxLayout(page);
    v->addWidget(picture(page, mp::PatternKind::Panorama));
    auto *f = new QFormLayout;
    EPanoNumWP = spin(page, "EPanoNumWP", 1, 100, 8);
    EPanoRotation = spin(page, "EPanoRotation", -359, 359, 0);
    f->addRow(Tr(QStringLiteral("#WPs")), EPanoNumWP);
    f->addRow(Tr(QStringLiteral("Heading Offset [°]")), EPanoRotation);
    v->addLayout(f);
    Button1 = button(page, "Button1", "Copy SV heading");
    v->addWidget(Button1);
    RGPanoDirection = new mp::TRadioGroup(Tr(QStringLiteral("Direction")), {QStringLiteral("CW"), QStringLiteral("CCW")}, page);
    RGPanoDirection->setObjectName("RGPanoDirection");
    v->addWidget(RGPanoDirection);
    v->addStretch(1);
    connect(Button1, &QPushButton::clicked, this, &TFWPGenerator::Button1Click);
    return page;
}

QWidget *TFWPGenerator::buildNewMapPage()
{
    auto *page = new QWidget;
    page->setObjectName("TabNewMap");
    auto *v = new QVBoxLayout(page);
    BCopySVPosition = button(page, "BCopySVPosition", "Copy SV position");
    v->addWidget(BCopySVPosition);
    auto *f = new QFormLayout;
    ELat = real(page, "ELat", -90, 90, kFallbackLat, 6);
    ELon = real(page, "ELon", -180, 180, kFallbackLon, 6);
    // Map height and width must be at least 1 metre.
    EMapHeight = real(page, "EMapHeight", 1, kAnyDistance, 300, 0);
    EMapWidth = real(page, "EMapWidth", 1, kAnyDistance, 500, 0);
    f->addRow(Tr(QStringLiteral("Center Latitude")), ELat);
    f->addRow(Tr(QStringLiteral("Center Longitude")), ELon);
    f->addRow(Tr(QStringLiteral("Height [m]")), EMapHeight);
    f->addRow(Tr(QStringLiteral("Width [m]")), EMapWidth);
    v->addLayout(f);
    v->addStretch(1);
    BCreateMap = bottomButton(page, "BCreateMap", "Create Map");
    connect(BCopySVPosition, &QPushButton::clicked, this, &TFWPGenerator::BCopySVPositionClick);
    connect(BCreateMap, &QPushButton::clicked, this, &TFWPGenerator::BCreateMapClick);
    return page;
}

QWidget *TFWPGenerator::buildDrawGridPage()
{
    auto *page = new QWidget;
    page->setObjectName("TabDrawGrid");
    auto *v = new QVBoxLayout(page);
    v->addWidget(picture(page, mp::PatternKind::Grid));
    // Each colour box is filled by FillColourBox; FormPaint later selects the stored colour in it.
    auto colours = [page](const char *name) {
        auto *c = new QComboBox(page);
        c->setObjectName(QLatin1String(name));
        mp::FillColourBox(c);
        return c;
    };
    auto *f = new QFormLayout;
    CBRadius = check(page, "CBRadius", "Draw radius", true);
    EGridRadius = real(page, "EGridRadius", 0, kAnyDistance, 100, 0);
    EGridRadius2 = real(page, "EGridRadius2", 0, kAnyDistance, 250, 0);
    ColRadius = colours("ColRadius");
    // A single-widget row spans both columns of the form.
    f->addRow(CBRadius);
    f->addRow(Tr(QStringLiteral("radius [m]")), EGridRadius);
    f->addRow(Tr(QStringLiteral("radius [m]")), EGridRadius2);
    f->addRow(ColRadius);
    CBGrid = check(page, "CBGrid", "Draw grid", true);
    EGridWidth = real(page, "EGridWidth", 0, kAnyDistance, 100, 0);
    EGridHeight = real(page, "EGridHeight", 0, kAnyDistance, 100, 0);
    ColGrid = colours("ColGrid");
    f->addRow(CBGrid);
    f->addRow(Tr(QStringLiteral("Grid width [m]")), EGridWidth);
    f->addRow(Tr(QStringLiteral("Grid heigth [m]")), EGridHeight);
    f->addRow(ColGrid);
    CBFlyingRange = check(page, "CBFlyingRange", "Draw max. Flying Range", true);
    ColFlyingRange = colours("ColFlyingRange");
    CBOperatingRange = check(page, "CBOperatingRange", "Draw WP Operating Range", false);
    ColOperatingRange = colours("ColOperatingRange");
    CBDescendRange = check(page, "CBDescendRange", "Draw Descend Range", true);
    ColDescendRange = colours("ColDescendRange");
    f->addRow(CBFlyingRange);
    f->addRow(ColFlyingRange);
    f->addRow(CBOperatingRange);
    f->addRow(ColOperatingRange);
    f->addRow(CBDescendRange);
    f->addRow(ColDescendRange);
    v->addLayout(f);
    auto *hint = new QLabel(Tr(QStringLiteral("Set origin of grid by left ")) + QLatin1Char('\n') +
                                Tr(QStringLiteral("click on the map")),
                            page);
    hint->setAlignment(Qt::AlignCenter);
    v->addWidget(hint);
    v->addStretch(1);
    BDrawGrid = bottomButton(page, "BDrawGrid", "Draw Grid");
    connect(BDrawGrid, &QPushButton::clicked, this, &TFWPGenerator::BDrawGridClick);
    return page;
}

QWidget *TFWPGenerator::buildPresets()
{
    PPresets = new QWidget(this);
    PPresets->setObjectName("PPresets");
    auto *v = new QVBoxLayout(PPresets);
    v->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(Tr(QStringLiteral("Waypoint:")), PPresets);
    auto *line = new QFrame(PPresets);
    line->setFrameShape(QFrame::HLine);
    caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    v->addWidget(caption);
    v->addWidget(line);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(1);
    v->addLayout(grid);
    // These ranges decide what setListValue can pass on. For example, 121 is the top of ECamNick,
    // and the circle path writes that value into the list.
    ERadius = spin(PPresets, "ERadius", 1, 100, 10);
    EAltitude = spin(PPresets, "EAltitude", -100000, 100000, 25);
    EHeading = spin(PPresets, "EHeading", -1, 360, 0);
    ECamNick = spin(PPresets, "ECamNick", -120, 121, 0);
    ESpeed = spin(PPresets, "ESpeed", 0, 255, 30);
    EClimbRate = spin(PPresets, "EClimbRate", 0, 255, 30);
    EHaltTime = spin(PPresets, "EHaltTime", 0, 250, 2);
    EEvent = spin(PPresets, "EEvent", 0, 255, 100);
    EAutoTrigger = spin(PPresets, "EAutoTrigger", 0, 255, 0);
    EPrefix = new QLineEdit(QStringLiteral("P"), PPresets);
    EPrefix->setObjectName("EPrefix");
    EPrefix->setMaxLength(1);
    EPrefix->setAlignment(Qt::AlignRight);
    EPrefix->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]?")), EPrefix));
    // textEdited fires only on user edits, so the setText call that turns the text to upper case
    // does not trigger it again. The validator already limits the prefix to one letter or nothing.
    connect(EPrefix, &QLineEdit::textEdited, EPrefix, [this](const QString &t) {
        if (t != t.toUpper())
            EPrefix->setText(t.toUpper());
    });
    // The order of this table is the order of the grid rows.
    const std::pair<QWidget *, const char *> rows[] = {
        {ERadius, "Radius [m]"},         {EAltitude, "Altitude [m]"},     {EHeading, "Heading [°]"},
        {ECamNick, "Cam-Nick [°]"},      {ESpeed, "Speed [0.1m/s]"},      {EClimbRate, "Climb rate [0.1m/s]"},
        {EHaltTime, "DelayTime:[s]"},    {EEvent, "WP event"},            {EAutoTrigger, "AutoTrigger [m]"},
        {EPrefix, "WP Prefix"},
    };
    int r = 0;
    for (const auto &[edit, text] : rows) {
        auto *l = new QLabel(Tr(QString::fromUtf8(text)), PPresets);
        grid->addWidget(l, r, 0);
        grid->addWidget(edit, r, 1);
        // Each edit is stored with its own label, so PageControl1Change can hide or show the pair
        // together.
        m_presetRows.insert(edit, {l, edit});
        ++r;
    }
    CBCreateNewWPList = check(PPresets, "CBCreateNewWPList", "Delete existing WPs", true);
    v->addWidget(CBCreateNewWPList);
    v->addStretch(1);
    return PPresets;
}

// ---------------------------------------------------------------- settings

namespace {
// Stored keys come from object names, so renaming a widget orphans its saved value.
QString valueKey(const QWidget *w) { return w->objectName() + QStringLiteral(".Value"); }
QString checkedKey(const QWidget *w) { return w->objectName() + QStringLiteral(".Checked"); }
QString indexKey(const QWidget *w) { return w->objectName() + QStringLiteral(".ItemIndex"); }
} // namespace

// Only these spin boxes are stored as integers; the double edits and the radio groups are handled
// separately in both restore and save.
std::vector<QSpinBox *> TFWPGenerator::storedSpins() const
{
    return {EAltitude, ECircleNumWP, ECircleRotation, EClimbRate, EEvent, EHaltTime, EHeading, EPanoNumWP,
            EPanoRotation, ERadius, EWinkel, EXPoints, EYPoints, ESpeed, ECamNick, EAutoTrigger, EArcAngle};
}

std::vector<QCheckBox *> TFWPGenerator::storedChecks() const
{
    return {CBCreateNewWPList, CBCloseCircle, CBAddCurveDelayTime, CBHeadingAlwaysToFront};
}

// Each widget falls back to its current built-in value. For example, with no stored
// EXPoints.Value, EXPoints stays at 4.
void TFWPGenerator::restoreSettings()
{
    FormStorage1.RestoreToolPlacement(this);
    for (QSpinBox *e : storedSpins())
        e->setValue(FormStorage1.ReadInteger(valueKey(e), e->value()));
    for (QDoubleSpinBox *e : {EMapHeight, EMapWidth, EMeterx, EMetery, ERadiusCircle})
        e->setValue(FormStorage1.ReadFloat(valueKey(e), e->value()));
    // A missing latitude falls back first to the section's FallbackLat and then to the constant.
    ELat->setValue(FormStorage1.ReadFloat(valueKey(ELat), FormStorage1.ReadFloat(QStringLiteral("FallbackLat"), kFallbackLat)));
    ELon->setValue(FormStorage1.ReadFloat(valueKey(ELon), FormStorage1.ReadFloat(QStringLiteral("FallbackLon"), kFallbackLon)));
    for (QCheckBox *c : storedChecks())
        c->setChecked(FormStorage1.ReadBool(checkedKey(c), c->isChecked()));
    for (mp::TRadioGroup *g : {RGCircleDirection, RGPanoDirection})
        g->SetItemIndex(FormStorage1.ReadInteger(indexKey(g), g->ItemIndex()));
    // Each named value is replaced by the stored one, with the table default as fallback.
    for (auto it = m_named.begin(); it != m_named.end(); ++it)
        it.value() = FormStorage1.Value(it.key(), it.value());
}

void TFWPGenerator::saveSettings()
{
    FormStorage1.SavePlacement(this);
    for (QSpinBox *e : storedSpins())
        FormStorage1.WriteInteger(valueKey(e), e->value());
    // ELat and ELon are written here with the other doubles, but they are restored separately so
    // the fallback chain applies.
    for (QDoubleSpinBox *e : {EMapHeight, EMapWidth, EMeterx, EMetery, ERadiusCircle, ELat, ELon})
        FormStorage1.WriteFloat(valueKey(e), e->value());
    for (QCheckBox *c : storedChecks())
        FormStorage1.WriteBool(checkedKey(c), c->isChecked());
    for (mp::TRadioGroup *g : {RGCircleDirection, RGPanoDirection})
        FormStorage1.WriteInteger(indexKey(g), g->ItemIndex());
    for (auto it = m_named.cbegin(); it != m_named.cend(); ++it)
        FormStorage1.SetValue(it.key(), it.value());
    // The neutral place stands in the section, so it can be changed there.
    for (const auto &[key, fallback] : {std::pair{"FallbackLat", kFallbackLat}, std::pair{"FallbackLon", kFallbackLon}})
        FormStorage1.WriteFloat(QLatin1String(key), FormStorage1.ReadFloat(QLatin1String(key), fallback));
    // Flush writes the section out at once, so a save on hide is not held back.
    FormStorage1.Flush();
}

QVariant TFWPGenerator::NamedValue(const QString &name) const
{
    // An unknown name gives an invalid QVariant, which converts to 0 or false.
    return m_named.value(name);
}

// ---------------------------------------------------------------- the map's calls

void TFWPGenerator::ShowOnPage(QWidget *page)
{
    // A null page keeps the current tab.
    if (page)
        PageControl1->setCurrentWidget(page);
    show();
    raise();
    activateWindow();
}

void TFWPGenerator::MapClicked()
{
    BGenerate->setEnabled(true);
}

void TFWPGenerator::FollowMap(const missions::MapCompanions &map)
{
    // Returning early for the same map prevents a second click registration and a second hide
    // connection.
    if (m_map == &map)
        return;
    m_map = &map;
    map.EnableOnClick(this, &TFWPGenerator::MapClicked);
    // hide() leads to hideEvent, so settings are saved then too.
    connect(&map, &missions::MapCompanions::GeneratorHideAsked, this, &QWidget::hide);
}

bool TFWPGenerator::GeneratorArmed() const
{
    return BGenerate->isEnabled();
}

// ---------------------------------------------------------------- handlers

void TFWPGenerator::FormCreate()
{
    // With no program translator, the window keeps its untranslated texts.
    if (TMultiLang *tr = ProgramTranslator())
        tr->TranslateForm(this);
}

bool TFWPGenerator::event(QEvent *e)
{
    // Runs on every activation; the one-time work in FormActivate is guarded by m_firstActivate.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

void TFWPGenerator::paintEvent(QPaintEvent *e)
{
    // FormPaint runs before the base class paints, and only its first call does any work.
    FormPaint();
    QDialog::paintEvent(e);
}

void TFWPGenerator::hideEvent(QHideEvent *e)
{
    // Closing the window also hides it, so this covers both.
    saveSettings();
    QDialog::hideEvent(e);
}

void TFWPGenerator::FormActivate()
{
    if (m_firstActivate) {
        m_firstActivate = false;
        // Beside the map window's right edge; taller when the tabs take rows.
        const QRect map = mp::Needs().MapGeometry();
        // If the map geometry is invalid, the window keeps its position. Otherwise its right edge
        // sits 5 pixels inside the map's right edge.
        if (map.isValid())
            move(map.x() + map.width() - frameGeometry().width() - 5, y());
        // d is the height the tab widget adds above a page. Example: d = 70 exceeds 55, so the
        // window grows by 70 - 45 = 25 pixels.
        const int d = PageControl1->height() - TabGrid->height();
        if (d > 55)
            resize(width(), height() + d - 45);
        platform::KeepOnScreen(this);
        // The warning is shown once, at the first activation, and only if no map click has armed
        // Generate yet.
        if (!BGenerate->isEnabled())
            platform::ShowMessage(this, Tr(QStringLiteral("Please define origin in map (left mouse click).")),
                                  Tr(QStringLiteral("Hovra-Tool")), platform::MsgIcon::Warning);
    }
    // Re-applied on every activation so the preset rows match the current page.
    PageControl1Change();
}

void TFWPGenerator::FormPaint()
{
    if (!m_firstPaint)
        return;
    m_firstPaint = false;
    // Runs once, because only by now have m_named's stored values been restored; they are copied
    // into the Draw Grid page's controls.
    auto flag = [this](const char *name) { return m_named.value(QLatin1String(name)).toBool(); };
    auto number = [this](const char *name) { return m_named.value(QLatin1String(name)).toDouble(); };
    auto colour = [this](const char *name) { return m_named.value(QLatin1String(name)).toInt(); };
    CBRadius->setChecked(flag("DrawRadius"));
    CBGrid->setChecked(flag("DrawGrid"));
    EGridRadius->setValue(number("Radius1"));
    EGridRadius2->setValue(number("Radius2"));
    EGridWidth->setValue(number("GridWidth"));
    EGridHeight->setValue(number("GridHeight"));
    mp::SetColourBoxValue(ColGrid, colour("ColorGrid"));
    mp::SetColourBoxValue(ColRadius, colour("ColorRadius"));
    mp::SetColourBoxValue(ColDescendRange, colour("ColorDescendRange"));
    mp::SetColourBoxValue(ColFlyingRange, colour("ColorFlyingRange"));
    mp::SetColourBoxValue(ColOperatingRange, colour("ColorOperatingRange"));
    CBFlyingRange->setChecked(flag("DrawFlyingRange"));
    CBDescendRange->setChecked(flag("DrawDescendRange"));
    CBOperatingRange->setChecked(flag("DrawOperatingRange"));
}

void TFWPGenerator::PageControl1Change()
{
    QWidget *page = PageControl1->currentWidget();
    // The New Map and Draw Grid pages hide both the presets and the Generate panel.
    const bool takesPoints = page == TabGrid || page == TabCircle || page == TabPano;
    PPresets->setVisible(takesPoints);
    PGenerate->setVisible(takesPoints);
    if (!takesPoints)
        return;
    // These six rows are common to all pattern pages. Example: the circle page adds EAutoTrigger
    // and ESpeed, leaving EHeading and ECamNick hidden. The last branch is the panorama page,
    // which adds only ECamNick.
    QList<QWidget *> shown = {EHaltTime, ERadius, EAltitude, EEvent, EClimbRate, EPrefix};
    if (page == TabGrid)
        shown << EHeading << ECamNick << ESpeed << EAutoTrigger;
    else if (page == TabCircle)
        shown << EAutoTrigger << ESpeed;
    else
        shown << ECamNick;
    for (auto it = m_presetRows.cbegin(); it != m_presetRows.cend(); ++it)
        for (QWidget *w : it.value())
            w->setVisible(shown.contains(it.key()));
}

void TFWPGenerator::BGenerateClick()
{
    // Other pages do nothing here; their Generate panel is hidden anyway.
    QWidget *page = PageControl1->currentWidget();
    if (page == TabGrid)
        GenerateArea();
    else if (page == TabCircle)
        GenerateCircle();
    else if (page == TabPano)
        GeneratePanorama();
}

bool TFWPGenerator::GenerateArea()
{
    mp::AreaParams p;
    p.xPoints = EXPoints->value();
    p.yPoints = EYPoints->value();
    p.meterX = EMeterx->value();
    p.meterY = EMetery->value();
    p.rotation = EWinkel->value();
    p.curveDelay = CBAddCurveDelayTime->isChecked();
    p.haltTime = EHaltTime->value();
    p.autoTrigger = EAutoTrigger->value();
    p.headingToFront = CBHeadingAlwaysToFront->isChecked();
    // The map's current target point is the pattern's origin.
    return addPattern(Kind::Area, mp::GenerateArea(mp::Needs().TargetPointLat(), mp::Needs().TargetPointLon(), p));
}

bool TFWPGenerator::GenerateCircle()
{
    mp::CircleParams p;
    p.radius = ERadiusCircle->value();
    p.points = ECircleNumWP->value();
    p.rotation = ECircleRotation->value();
    p.arc = EArcAngle->value();
    p.ccw = RGCircleDirection->ItemIndex() == 1;
    p.close = CBCloseCircle->isChecked();
    return addPattern(Kind::Circle, mp::GenerateCircle(mp::Needs().TargetPointLat(), mp::Needs().TargetPointLon(), p));
}

bool TFWPGenerator::GeneratePanorama()
{
    mp::PanoramaParams p;
    p.points = EPanoNumWP->value();
    p.offset = EPanoRotation->value();
    p.ccw = RGPanoDirection->ItemIndex() == 1;
    return addPattern(Kind::Panorama, mp::GeneratePanorama(mp::Needs().TargetPointLat(), mp::Needs().TargetPointLon(), p));
}

void TFWPGenerator::warn(const QString &text)
{
    platform::ShowMessage(this, text, Tr(QStringLiteral("Hovra-Tool")), platform::MsgIcon::Warning);
}

// Returns false only when the list refused to replace its points. Every other exit returns true,
// including a missing list, a re-entered call, an invalid pattern and an overflow.
// BConvertAutoTriggerClick relies on this to decide whether to undo its edits.
bool TFWPGenerator::addPattern(Kind kind, const mp::Pattern &pattern)
{
    TFWaypointList *list = platform::Built(FWaypointList);
    // m_generating blocks re-entry, because processEvents below can run another Generate click in
    // the middle of a run.
    if (!list || m_generating)
        return true;
    // A pattern that cannot be flown changes nothing.
    if (!pattern.ok()) {
        warn(Tr(pattern.error));
        return true;
    }
    m_generating = true;
    // 1. The start point.
    const double startLat = mp::Needs().TargetPointLat(), startLon = mp::Needs().TargetPointLon();
    // The count is taken before any clearing, so the circle's heading reference can point past the
    // kept rows.
    const int before = list->PointCount();
    // 2. Points no file has are not emptied without the pilot's word.
    const bool emptied = CBCreateNewWPList->isChecked();
    if (emptied && !list->MayReplacePoints(TFWaypointList::Replacement::Pattern)) {
        m_generating = false;
        return false;
    }
    if (emptied)
        list->ClearList();
    // 3. Every point counts, the circle's point of interest and closing
    // point too: a pattern that does not fit adds nothing.
    if (int(pattern.points.size()) + list->PointCount() > list->FMaxPoints) {
        warn(Tr(QStringLiteral("Maximum count of waypoints reached!")));
        m_generating = false;
        return true;
    }
    // 4.
    list->show();
    list->update();
    QApplication::processEvents();
    // Map refreshes are held back while points are added one by one; they are released at the end,
    // followed by a single RefreshMap.
    list->FNoMapRefresh = 1;
    if (kind == Kind::Circle)
        list->ChkPOI->setChecked(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // 5. The presets.
    setListValue(list->EHaltTime, EHaltTime->value());
    setListValue(list->ERadius, ERadius->value());
    setListValue(list->EAltitude, EAltitude->value());
    setListValue(list->EClimbRate, EClimbRate->value());
    setListValue(list->EEvent, EEvent->value());
    setListValue(list->ESpeed, ESpeed->value());
    list->EPrefix->setText(EPrefix->text());
    if (kind == Kind::Area) {
        setListValue(list->EHeading, EHeading->value());
        setListValue(list->ECamNick, ECamNick->value());
    } else if (kind == Kind::Panorama) {
        setListValue(list->ECamNick, ECamNick->value());
        setListValue(list->EAutoTrigger, EAutoTrigger->value());
    } else {
        setListValue(list->EAutoTrigger, EAutoTrigger->value());
        // Every circle point looks at the point of interest.
        setListValue(list->EHeading, -(emptied ? 1 : before + 1));
        setListValue(list->ECamNick, 121);
    }
    // 6.
    for (const mp::GeneratedPoint &point : pattern.points) {
        if (point.haltTime)
            setListValue(list->EHaltTime, *point.haltTime);
        if (point.autoTrigger)
            setListValue(list->EAutoTrigger, *point.autoTrigger);
        if (point.heading)
            setListValue(list->EHeading, *point.heading);
        // Each point is placed by moving the target point there, then adding a row with the
        // current presets.
        mp::Needs().SetTargetPoint(point.lat, point.lon);
        list->AddPresetPoint(point.type);
        if (point.headingCell)
            list->SetCell(list->PointCount(), mp::ColHeading, QString::number(*point.headingCell));
    }
    // 7.
    list->FNoMapRefresh = 0;
    QApplication::restoreOverrideCursor();
    if (kind != Kind::Circle)
        mp::Needs().SetTargetPoint(startLat, startLon);
    list->RefreshMap();
    // The target point ends at the pattern's origin whichever kind was generated.
    mp::Needs().SetTargetPoint(startLat, startLon);
    m_generating = false;
    return true;
}

void TFWPGenerator::BConvertAutoTriggerClick()
{
    // Nothing changes when the conversion gives no result.
    const std::optional<mp::AutoTriggerRows> rows =
        mp::ConvertToAutoTrigger(EMeterx->value(), EXPoints->value(), EMeterx->value());
    if (!rows)
        return;
    // The old values are kept so that they can be put back if generating is refused.
    const int autoTrigger = EAutoTrigger->value(), xPoints = EXPoints->value();
    const double meterX = EMeterx->value();
    // The converted trigger distance is rounded to the nearest whole number for the integer edit.
    EAutoTrigger->setValue(int(std::lround(rows->autoTrigger)));
    EMeterx->setValue(rows->meterX);
    EXPoints->setValue(rows->xPoints);
    // The list kept as it was: so is the grid, to be converted later.
    if (!GenerateArea()) {
        EAutoTrigger->setValue(autoTrigger);
        EMeterx->setValue(meterX);
        EXPoints->setValue(xPoints);
    }
}

void TFWPGenerator::BOpenCameraToolClick()
{
    // The camera tool is made on its first use.
    if (!platform::Built(FCameraTool))
        return;
    // The camera tool opens for the preset altitude and later returns its values through
    // TakeCameraValues.
    FCameraTool->ShowForAltitude(EAltitude->value());
}

void TFWPGenerator::TakeCameraValues(const mp::CameraValues &values)
{
    // In trigger mode the X spacing becomes the trigger distance, and the grid is recomputed if
    // the conversion gives a result. Otherwise the spacing goes straight into the grid and
    // triggering is switched off.
    if (values.autoTrigger) {
        EAutoTrigger->setValue(values.spacingX);
        if (const auto rows = mp::ConvertToAutoTrigger(EMeterx->value(), EXPoints->value(), values.spacingX)) {
            EMeterx->setValue(rows->meterX);
            EXPoints->setValue(rows->xPoints);
        }
    } else {
        EMeterx->setValue(values.spacingX);
        EAutoTrigger->setValue(0);
    }
    EMetery->setValue(values.spacingY);
    EAltitude->setValue(values.altitude);
}

void TFWPGenerator::Button1Click()
{
    // The panorama's heading offset takes the aircraft's current heading.
    EPanoRotation->setValue(mp::Needs().AircraftHeading());
}

void TFWPGenerator::BCopySVPositionClick()
{
    const QStringList captions = mp::Needs().PositionCaptionTexts();
    bool latOk = false, lonOk = false;
    double lat = 0, lon = 0;
    if (captions.size() == 2) {
        // The first four characters of each caption are skipped and the rest is parsed as a number
        // with a point as separator; for example "XXXX 12.5" gives 12.5.
        lat = captions[0].mid(4).trimmed().toDouble(&latOk);
        lon = captions[1].mid(4).trimmed().toDouble(&lonOk);
    }
    // If either value cannot be read, both come from the section's fallback place, so latitude and
    // longitude always come from the same source.
    if (!latOk || !lonOk) {
        lat = FormStorage1.ReadFloat(QStringLiteral("FallbackLat"), kFallbackLat);
        lon = FormStorage1.ReadFloat(QStringLiteral("FallbackLon"), kFallbackLon);
    }
    ELat->setValue(lat);
    ELon->setValue(lon);
}

void TFWPGenerator::BCreateMapClick()
{
    // Note the argument order: width is passed before height.
    mp::Needs().CreateMap(ELat->value(), ELon->value(), EMapWidth->value(), EMapHeight->value());
}

void TFWPGenerator::BDrawGridClick()
{
    // The map's current target point becomes the grid centre.
    FGridCenterLon = mp::Needs().TargetPointLon();
    FGridCenterLat = mp::Needs().TargetPointLat();
    m_named[QStringLiteral("GridCenterX")] = FGridCenterLon;
    m_named[QStringLiteral("GridCenterY")] = FGridCenterLat;
    m_named[QStringLiteral("DrawRadius")] = CBRadius->isChecked();
    m_named[QStringLiteral("DrawGrid")] = CBGrid->isChecked();
    m_named[QStringLiteral("Radius1")] = EGridRadius->value();
    m_named[QStringLiteral("Radius2")] = EGridRadius2->value();
    m_named[QStringLiteral("GridWidth")] = EGridWidth->value();
    m_named[QStringLiteral("GridHeight")] = EGridHeight->value();
    m_named[QStringLiteral("ColorGrid")] = mp::ColourBoxValue(ColGrid);
    m_named[QStringLiteral("ColorRadius")] = mp::ColourBoxValue(ColRadius);
    m_named[QStringLiteral("DrawDescendRange")] = CBDescendRange->isChecked();
    m_named[QStringLiteral("DrawFlyingRange")] = CBFlyingRange->isChecked();
    m_named[QStringLiteral("DrawOperatingRange")] = CBOperatingRange->isChecked();
    m_named[QStringLiteral("ColorFlyingRange")] = mp::ColourBoxValue(ColFlyingRange);
    m_named[QStringLiteral("ColorDescendRange")] = mp::ColourBoxValue(ColDescendRange);
    m_named[QStringLiteral("ColorOperatingRange")] = mp::ColourBoxValue(ColOperatingRange);
    // All named values are written and flushed at once, so the overlay survives even if the window
    // is never hidden.
    for (auto it = m_named.cbegin(); it != m_named.cend(); ++it)
        FormStorage1.SetValue(it.key(), it.value());
    FormStorage1.Flush();
    // DrawGrid receives the whole map of named values, including entries not edited on this page.
    mp::Needs().DrawGrid(m_named);
}

#include "moc_UWPGenerator.cpp"
