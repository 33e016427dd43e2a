#include "UGeoTag.h"

#include "common/mappicture/GeoComment.h"
#include "common/translation/MultiLang.h"

#include "platform/InitSteps.h"
#include "platform/widgets/OnScreen.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>

TFGeoTag *FGeoTag = nullptr;

namespace {

QDoubleSpinBox *edge(QWidget *parent, const char *name, double limit, double value)
{
    auto *e = new QDoubleSpinBox(parent);
    e->setObjectName(QLatin1String(name));
    e->setLocale(QLocale::c());
    e->setDecimals(6);
    e->setRange(-limit, limit);
    e->setSingleStep(0.001);
    e->setValue(value);
    return e;
}

QLabel *corner(QWidget *parent, const char *name, Qt::Alignment align)
{
    auto *l = new QLabel(QStringLiteral("-"), parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

// The class library's general number form: up to 15 significant digits.
QString general(double v) { return QString::number(v, 'g', 15); }

} // namespace

TFGeoTag::TFGeoTag(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FGeoTag");
    setWindowTitle(QStringLiteral("Please insert GPS positions..."));
    // Numbers are written and read with a point from here on, in every window.
    QLocale::setDefault(QLocale::c());

    // Neutral corners until a map names its own: top above bottom, right east of left.
    EOben = edge(this, "EOben", 90, 29.98);
    EUnten = edge(this, "EUnten", 90, 29.97);
    ELinks = edge(this, "ELinks", 180, 31.13);
    ERechts = edge(this, "ERechts", 180, 31.14);
    Lol = corner(this, "Lol", Qt::AlignLeft);
    Lor = corner(this, "Lor", Qt::AlignRight);
    Lul = corner(this, "Lul", Qt::AlignLeft);
    Lur = corner(this, "Lur", Qt::AlignRight);
    Button1 = new QPushButton(QStringLiteral("Save to file"), this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName("Button2");

    auto *grid = new QGridLayout(this);
    grid->addWidget(Lol, 0, 0);
    grid->addWidget(EOben, 0, 1);
    grid->addWidget(Lor, 0, 2);
    grid->addWidget(ELinks, 1, 0);
    grid->addWidget(ERechts, 1, 2);
    grid->addWidget(Lul, 2, 0);
    grid->addWidget(EUnten, 2, 1);
    grid->addWidget(Lur, 2, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 3, 0, 1, 3);
    // At least its first size; the layout widens it for corner texts that need more.
    resize(335, 175);

    for (QDoubleSpinBox *e : {EOben, ELinks, ERechts, EUnten})
        connect(e, &QDoubleSpinBox::valueChanged, this, [this] { EObenChange(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    TranslateWindow(this);
    platform::ShowInitStep(4, "GeoTag");
    ShowCornerLabels();
}

bool TFGeoTag::SetEdges(double top, double bottom, double left, double right)
{
    // The edits would pin 1e300 or 1000 degrees to their limits and offer
    // that as the map's edge: such edges are not taken at all.
    if (!nav::EdgesOnEarth(top, bottom, left, right))
        return false;
    EOben->setValue(top);
    EUnten->setValue(bottom);
    ERechts->setValue(right);
    ELinks->setValue(left);
    return true;
}

void TFGeoTag::ShowCornerLabels()
{
    auto text = [](const QDoubleSpinBox *lat, const QDoubleSpinBox *lon) {
        return QStringLiteral("(") + general(lat->value()) + QStringLiteral(" : ") + general(lon->value())
               + QStringLiteral(")");
    };
    Lor->setText(text(EOben, ERechts));
    Lol->setText(text(EOben, ELinks));
    Lur->setText(text(EUnten, ERechts));
    Lul->setText(text(EUnten, ELinks));
    // A picture without extent, or upside down, gives no scale: nothing to save.
    Button1->setEnabled(nav::ValidMapEdges(EOben->value(), EUnten->value(), ELinks->value(), ERechts->value()));
}

void TFGeoTag::FormShow()
{
    ShowCornerLabels();
    platform::CentreOnScreen(this);
}

void TFGeoTag::EObenChange()
{
    ShowCornerLabels();
}

void TFGeoTag::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

#include "moc_UGeoTag.cpp"
