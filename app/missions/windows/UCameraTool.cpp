/*
 * Computes how far apart a camera's pictures must be taken along X and Y, from its chip size,
 * focal length, altitude and two overlap percentages. It shows the results on two LED matrices and
 * previews each overlap as a pair of overlapping rectangles. buildWindow lays out every widget in
 * design units scaled with the font, and restoreSettings fills the edits from FormStorage1.
 * Settings are saved again on hide and on destruction. The camera models are read from camera.ini
 * only on the first paint, and choosing one copies its chip size into the edits. Every value
 * change, mouse release or model choice runs ComputeFootprint, whose SpacingX and SpacingY
 * Button1Click hands to the mission needs with the auto trigger flag and the altitude.
 */
#include "UCameraTool.h"

#include "missions/model/MissionsNeeds.h"

#include "common/translation/MultiLang.h"
#include "platform/Colors.h"
#include "platform/InitSteps.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/LedMatrix.h"
#include "platform/widgets/ModalShow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

TFCameraTool *FCameraTool = nullptr;

namespace mp = missions;
using missions::Tr;

namespace {

// The window's client size in design units, for a line of text kDesignLineHeight high.
constexpr int kClientWidth = 371, kClientHeight = 484;
// The places and sizes below are drawn for a line of text this high; a larger
// font scales them all with it.
constexpr int kDesignLineHeight = 14;
// The previews' colours: blue, and aqua drawn with a not-xor pen.
const QColor kFirstShape(0, 0, 255), kSecondShape(0, 255, 255);

QLabel *label(QWidget *parent, const QString &text, const QRect &place)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(place);
    return l;
}

// The edits take any number typed; ComputeFootprint marks one outside its
// range in red and leaves the results as they were.
QSpinBox *placedSpin(QWidget *parent, const char *name, int value, int x, int y, int w)
{
    auto *e = new QSpinBox(parent);
    e->setObjectName(QLatin1String(name));
    // The spin box's own range; ComputeFootprint checks the narrower range that counts.
    e->setRange(0, 99999);
    e->setValue(value);
    e->setAlignment(Qt::AlignRight);
    // As high as its digits need.
    e->setGeometry(x, y, w, e->sizeHint().height());
    return e;
}

QDoubleSpinBox *chip(QWidget *parent, const char *name, double value, int x, int y, int w)
{
    auto *e = new QDoubleSpinBox(parent);
    e->setObjectName(QLatin1String(name));
    // C locale, so the decimal separator is '.' whatever the system locale.
    e->setLocale(QLocale::c());
    e->setDecimals(1);
    e->setSingleStep(0.1);
    e->setRange(0, 9999);
    e->setValue(value);
    e->setAlignment(Qt::AlignRight);
    // As high as its digits need.
    e->setGeometry(x, y, w, e->sizeHint().height());
    return e;
}

void setFontColour(QWidget *edit, const QColor &colour)
{
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, colour);
    edit->setPalette(pal);
}

// Only QDoubleSpinBox and QSpinBox are in inputEdits, so anything not double is treated as an int
// spin box.
double valueOf(const QWidget *edit)
{
    if (auto *d = qobject_cast<const QDoubleSpinBox *>(edit))
        return d->value();
    return static_cast<const QSpinBox *>(edit)->value();
}

// The camera's geometry: a chip behind a lens, its picture on the ground,
// drawn at the window's scale with its captions in the window's font. A
// caption wider than its place moves in from the edge, never past it.
QPixmap geometryPicture(double scale, const QFont &font, QSize size)
{
    // The shapes are drawn in 120 by 170 design units under the scale. The captions come after
    // restore, so they use pixel coordinates and the unscaled font.
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    p.scale(scale, scale);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(45, 8, 30, 8);                    // chip
    p.drawEllipse(QPointF(60, 30), 14, 4);       // lens
    p.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    p.drawLine(QPointF(45, 16), QPointF(8, 150));
    p.drawLine(QPointF(75, 16), QPointF(112, 150));
    p.setPen(QPen(QColor(0, 120, 0), 3));
    p.drawLine(8, 152, 112, 152);                // ground
    p.restore();
    p.setPen(Qt::black);
    p.setFont(font);
    const QFontMetrics fm(font);
    const auto caption = [&](const QString &text, int left, int top, bool centred) {
        const int width = fm.horizontalAdvance(text);
        int x = centred ? (size.width() - width) / 2 : qRound(left * scale);
        // Example at scale 1 in a 120 px picture: "altitude" at left 62 and 70 px wide is pulled
        // in to 120 - 70 - 1 = 49. A caption wider than the picture starts at 0.
        x = std::clamp(x, 0, std::max(0, size.width() - width - 1));
        // Keeps the caption's whole height inside the picture.
        const int y = std::min(qRound(top * scale), size.height() - fm.height() - 1);
        p.drawText(QRect(x, y, width + 1, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    caption(QStringLiteral("footprint"), 0, 152, true);
    caption(QStringLiteral("altitude"), 62, 70, false);
    return pm;
}

} // namespace

TFCameraTool::TFCameraTool(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FCameraTool");
    FormStorage1.BelongTo(this);
    platform::ShowInitStep(4, "CameraTool");
    setWindowTitle(QStringLiteral("CameraTool"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    buildWindow();
    FormCreate();
    restoreSettings();
    // Entry 0, while the list is still empty, changes nothing.
}

TFCameraTool::~TFCameraTool()
{
    saveSettings();
}

void TFCameraTool::buildWindow()
{
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    // Example: a 21 px line gives a scale of 1.5. The scale is never below 1, so a small font does
    // not shrink the layout.
    m_scale = std::max(1.0, double(fontMetrics().height()) / kDesignLineHeight);
    setFixedSize(px(kClientWidth), px(kClientHeight));
    const auto at = [this](int x, int y, int w, int h) { return QRect(px(x), px(y), px(w), px(h)); };
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto *picture = new QLabel(this);
    picture->setObjectName("ImageGeometry");
    picture->setGeometry(at(8, 8, 120, 170));
    // Drawn once, at the label's final size and with the bold window font.
    picture->setPixmap(geometryPicture(m_scale, font(), picture->size()));

    label(this, Tr(QStringLiteral("Select camera model:")), at(140, 6, 220, 22));
    CBCameraList = new QComboBox(this);
    CBCameraList->setObjectName("CBCameraList");
    CBCameraList->setGeometry(at(140, 28, 222, 24));
    // Shown while no entry is current, that is while the index is -1.
    CBCameraList->setPlaceholderText(Tr(QStringLiteral("manually")));
    // What the list says when nothing is chosen reads as its text does:
    // the style's placeholder grey stands out too little from the button.
    QPalette hint = CBCameraList->palette();
    hint.setColor(QPalette::PlaceholderText, QColor(0x50, 0x50, 0x50));
    CBCameraList->setPalette(hint);
    // Model names from camera.ini: whole in their tips.
    platform::HoldComboWidth(CBCameraList, 20);

    GroupManual = new QGroupBox(Tr(QStringLiteral("Set chip dimensions:")), this);
    GroupManual->setObjectName("GroupManual");
    GroupManual->setGeometry(at(140, 58, 222, 80));
    LManWidth = label(GroupManual, Tr(QStringLiteral("Width [mm]:")), at(8, 22, 120, 22));
    LManHeight = label(GroupManual, Tr(QStringLiteral("Height [mm]")), at(8, 50, 120, 22));
    // Defaults used until restoreSettings or a chosen model overrides them.
    EChipWidth = chip(GroupManual, "EChipWidth", 22.3, px(132), px(22), px(80));
    EChipHeight = chip(GroupManual, "EChipHeight", 14.9, px(132), px(50), px(80));

    label(this, Tr(QStringLiteral("Altitude [m]:")), at(140, 148, 130, 22));
    EAltitude = placedSpin(this, "EAltitude", 100, px(282), px(148), px(80));
    label(this, Tr(QStringLiteral("Focal length [mm]:")), at(140, 176, 130, 22));
    EFocalLength = placedSpin(this, "EFocalLength", 18, px(282), px(176), px(80));
    label(this, Tr(QStringLiteral("Overlapping X [%]:")), at(140, 204, 130, 22));
    EOverlappingX = placedSpin(this, "EOverlappingX", 40, px(282), px(204), px(80));
    label(this, Tr(QStringLiteral("Overlapping Y [%]:")), at(140, 232, 130, 22));
    EOverlappingY = placedSpin(this, "EOverlappingY", 40, px(282), px(232), px(80));

    auto matrix = [this, at](const char *name, int x) {
        auto *m = new platform::TVrMatrix(this, 7);
        m->setObjectName(QLatin1String(name));
        m->SetColors(QColor(0, 255, 0), QColor(0, 40, 0), Qt::black);
        m->setGeometry(at(x, 270, 140, 30));
        // Starts as "0", right-justified to the matrix's column count.
        m->SetText(QStringLiteral("0").rightJustified(m->Columns()));
        return m;
    };
    label(this, QStringLiteral("X:"), at(8, 274, 20, 22));
    EDistanceX = matrix("EDistanceX", 28);
    label(this, QStringLiteral("Y:"), at(190, 274, 20, 22));
    EDistanceY = matrix("EDistanceY", 210);

    // One above the other for X, side by side for Y.
    ShapeX1 = at(60, 318, 60, 40);
    ShapeX2 = at(61, 318 + 40, 58, 40);
    ShapeY1 = at(220, 330, 60, 40);
    ShapeY2 = at(220 + 60, 331, 60, 38);

    CBAutoTrigger = new QCheckBox(Tr(QStringLiteral("Use AutoTriggger")), this);
    CBAutoTrigger->setObjectName("CBAutoTrigger");
    CBAutoTrigger->setGeometry(at(8, 410, 250, 22));
    Button1 = new QPushButton(Tr(QStringLiteral("Copy values to generator && Close")), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(at(8, 442, 240, 32));
    Button2 = new QPushButton(Tr(QStringLiteral("Abort")), this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(at(256, 442, 106, 32));
    // Hidden label holding the last chosen model name. It is saved, restored, and used by
    // FormPaint to select that model again.
    LItemName = new QLabel(QStringLiteral("LItemName"), this);
    LItemName->setObjectName("LItemName");
    LItemName->hide();

    // Any change to any input recomputes the footprint at once.
    for (QWidget *e : inputEdits()) {
        if (auto *d = qobject_cast<QDoubleSpinBox *>(e))
            connect(d, &QDoubleSpinBox::valueChanged, this, &TFCameraTool::FormClick);
        else
            connect(static_cast<QSpinBox *>(e), &QSpinBox::valueChanged, this, &TFCameraTool::FormClick);
    }
    // activated fires only on a user choice, so setCurrentIndex in FormPaint does not reach
    // CBCameraListChange.
    connect(CBCameraList, &QComboBox::activated, this, &TFCameraTool::CBCameraListChange);
    // Values are handed over before the dialog closes; hideEvent then saves the settings.
    connect(Button1, &QPushButton::clicked, this, [this] {
        Button1Click();
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

std::array<QWidget *, mp::kCameraInputCount> TFCameraTool::inputEdits() const
{
    // The order must match the mp::CameraInput indexes: FirstInputOutOfRange's result and
    // in[mp::OverlapX] and in[mp::OverlapY] index this array.
    return {EChipWidth, EChipHeight, EFocalLength, EAltitude, EOverlappingX, EOverlappingY};
}

void TFCameraTool::restoreSettings()
{
    FormStorage1.RestoreToolPlacement(this);
    // Keys are the edit's object name plus ".Value"; each edit's current value is the default when
    // a key is missing.
    for (QSpinBox *e : {EOverlappingX, EOverlappingY, EFocalLength, EAltitude})
        e->setValue(FormStorage1.ReadInteger(e->objectName() + ".Value", e->value()));
    for (QDoubleSpinBox *e : {EChipHeight, EChipWidth})
        e->setValue(FormStorage1.ReadFloat(e->objectName() + ".Value", e->value()));
    CBCameraListTag = FormStorage1.ReadInteger(QStringLiteral("CBCameraList.Tag"), 0);
    LItemName->setText(FormStorage1.ReadString(QStringLiteral("LItemName.Caption"), LItemName->text()));
    CBAutoTrigger->setChecked(FormStorage1.ReadBool(QStringLiteral("CBAutoTrigger.Checked"), false));
}

void TFCameraTool::saveSettings()
{
    FormStorage1.SavePlacement(this);
    for (QSpinBox *e : {EOverlappingX, EOverlappingY, EFocalLength, EAltitude})
        FormStorage1.WriteInteger(e->objectName() + ".Value", e->value());
    for (QDoubleSpinBox *e : {EChipHeight, EChipWidth})
        FormStorage1.WriteFloat(e->objectName() + ".Value", e->value());
    FormStorage1.WriteInteger(QStringLiteral("CBCameraList.Tag"), CBCameraListTag);
    FormStorage1.WriteString(QStringLiteral("LItemName.Caption"), LItemName->text());
    FormStorage1.WriteBool(QStringLiteral("CBAutoTrigger.Checked"), CBAutoTrigger->isChecked());
    FormStorage1.Flush();
}

void TFCameraTool::FormCreate()
{
    if (TMultiLang *tr = ProgramTranslator())
        tr->TranslateForm(this);
}

void TFCameraTool::enableManual(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(GroupManual), static_cast<QWidget *>(LManWidth),
                       static_cast<QWidget *>(LManHeight), static_cast<QWidget *>(EChipWidth),
                       static_cast<QWidget *>(EChipHeight)})
        w->setEnabled(on);
}

void TFCameraTool::FormPaint()
{
    // Runs on every paint but does its work once, after restoreSettings has restored LItemName.
    if (!m_firstPaint)
        return;
    m_firstPaint = false;
    const QString manually = Tr(QStringLiteral("manually"));
    const std::optional<mp::CameraList> list =
        mp::ReadCameraList(platform::BesideProgramForRead(QStringLiteral("camera.ini")), manually);
    // When no list comes back, the combo box keeps its "manually" placeholder and no items.
    if (list) {
        CBCameraList->clear();
        ChipTable.clear();
        if (list->tooMany) {
            CBCameraList->setPlaceholderText(QStringLiteral("too many cameras in INI file"));
        } else if (list->tooLarge) {
            CBCameraList->setPlaceholderText(QStringLiteral("INI file too large (over 1 MB)"));
        } else if (!list->readError.isEmpty()) {
            // The reason is longer than the box is wide.
            CBCameraList->setPlaceholderText(QStringLiteral("INI file cannot be read"));
            CBCameraList->setToolTip(list->readError);
        } else {
            CBCameraList->addItems(list->names);
            ChipTable = list->chips;
            // The model chosen last, found by its name.
            CBCameraList->setCurrentIndex(list->names.indexOf(LItemName->text()));
        }
    }
    const int selected = CBCameraList->currentIndex();
    // With nothing chosen, the chip edits keep their restored values.
    if (selected >= 0 && selected < int(ChipTable.size())) {
        EChipWidth->setValue(ChipTable[selected].width);
        EChipHeight->setValue(ChipTable[selected].height);
    }
    ComputeFootprint();
    CBCameraListTag = selected;
    // With nothing chosen the list reads "manually": the chip size is the
    // pilot's, as with that entry, keeping the values it has. A list that
    // says why it holds no models leaves them locked.
    enableManual(selected == 0 || (selected < 0 && CBCameraList->placeholderText() == manually));
}

void TFCameraTool::CBCameraListChange()
{
    const int i = CBCameraList->currentIndex();
    // Guards against the -1 of an empty list.
    if (i < 0 || i >= int(ChipTable.size()))
        return;
    EChipWidth->setValue(ChipTable[i].width);
    EChipHeight->setValue(ChipTable[i].height);
    ComputeFootprint();
    CBCameraListTag = i;
    // Remembered so the same model is found by name next time.
    LItemName->setText(CBCameraList->itemText(i));
    enableManual(i == 0);
}

void TFCameraTool::FormClick()
{
    ComputeFootprint();
}

void TFCameraTool::ComputeFootprint()
{
    std::array<double, mp::kCameraInputCount> in{};
    const auto edits = inputEdits();
    for (int i = 0; i < mp::kCameraInputCount; ++i)
        in[i] = valueOf(edits[i]);
    const std::optional<mp::CameraInput> bad = mp::FirstInputOutOfRange(in);
    const int firstBad = bad ? int(*bad) : mp::kCameraInputCount;
    // Colours the edits up to the first bad one. Example: with EFocalLength (index 2) bad, indexes
    // 0 and 1 turn black, 2 turns dark red, and 3 to 5 keep their colour. With none bad, firstBad
    // is 6 and all six turn black.
    for (int i = 0; i < mp::kCameraInputCount && i <= firstBad; ++i)
        setFontColour(edits[i], i == firstBad ? platform::colors::kDarkRed : Qt::black);
    // The spacings, the matrices and the previews keep their last good values.
    if (bad)
        return;
    const mp::Footprint f = mp::ComputeFootprint(in);
    SpacingX = f.spacingX;
    SpacingY = f.spacingY;
    EDistanceX->SetText((QString::number(SpacingX) + QStringLiteral(" m")).rightJustified(EDistanceX->Columns()));
    EDistanceY->SetText((QString::number(SpacingY) + QStringLiteral(" m")).rightJustified(EDistanceY->Columns()));
    // The second shape is shifted from the first by an offset derived from the overlap percentage
    // and the shape's size.
    ShapeY2.moveLeft(ShapeY1.left() + mp::OverlapPreviewOffset(in[mp::OverlapY], ShapeY2.width()));
    ShapeX2.moveTop(ShapeX1.top() + mp::OverlapPreviewOffset(in[mp::OverlapX], ShapeX2.height()));
    // Repaints, so drawPreviews shows the moved shapes.
    update();
}

void TFCameraTool::ShowForAltitude(int altitude)
{
    // The value change alone runs ComputeFootprint before the dialog is shown.
    EAltitude->setValue(altitude);
    platform::ShowModal(this);
}

void TFCameraTool::Button1Click()
{
    mp::Needs().TakeCameraValues(mp::CameraValues{SpacingX, SpacingY, CBAutoTrigger->isChecked(), EAltitude->value()});
}

void TFCameraTool::drawPreviews(QPainter &p) const
{
    // Not-xor needs a raster target: the pairs are drawn on a picture first.
    const QRect area = ShapeX1.united(ShapeX2).united(ShapeY1).united(ShapeY2).adjusted(-2, -2, 2, 2);
    QImage img(area.size(), QImage::Format_RGB32);
    // Filled with the window colour, so the image blends into the background.
    img.fill(palette().color(QPalette::Window));
    QPainter q(&img);
    q.translate(-area.topLeft());
    for (const auto &[first, second] : {std::pair{ShapeX1, ShapeX2}, std::pair{ShapeY1, ShapeY2}}) {
        q.setCompositionMode(QPainter::CompositionMode_SourceOver);
        q.fillRect(first, kFirstShape);
        // Where the pair overlaps, aqua (0,255,255) xor blue (0,0,255) is (0,255,0); inverted,
        // that gives (255,0,255), so the shared strip stands out.
        q.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        q.fillRect(second, kSecondShape);
    }
    q.end();
    p.drawImage(area.topLeft(), img);
    // The captions, " X [%]:" turned by 90 degrees.
    p.save();
    // Moved to the left of ShapeX1 and turned by -90 degrees, so the text runs upwards.
    p.translate(ShapeX1.left() - px(6), ShapeX1.top() + px(80));
    p.rotate(-90);
    p.drawText(0, 0, Tr(QStringLiteral(" X [%]:")));
    p.restore();
    p.drawText(ShapeY1.left(), ShapeY1.top() - px(6), Tr(QStringLiteral(" Y [%]:")));
}

void TFCameraTool::paintEvent(QPaintEvent *event)
{
    // Runs before any drawing, so the first paint already fills the camera list.
    FormPaint();
    QDialog::paintEvent(event);
    QPainter p(this);
    drawPreviews(p);
}

void TFCameraTool::mouseReleaseEvent(QMouseEvent *event)
{
    // A mouse release anywhere on the window recomputes as well.
    FormClick();
    QDialog::mouseReleaseEvent(event);
}

void TFCameraTool::hideEvent(QHideEvent *event)
{
    // Hiding saves the settings as well, not only the destructor.
    saveSettings();
    QDialog::hideEvent(event);
}

#include "moc_UCameraTool.cpp"
