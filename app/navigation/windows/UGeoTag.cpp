#include "UGeoTag.h"

#include "platform/InitSteps.h"

TFGeoTag *FGeoTag = nullptr;

TFGeoTag::TFGeoTag(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FGeoTag");
    platform::ShowInitStep(4, "GeoTag");
}
