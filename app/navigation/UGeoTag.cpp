/*
 * Constructs the geotag dialog, reporting init step 4 to any splash screen.
 */
#include "UGeoTag.h"

#include "link/USplashScreen.h"

TFGeoTag *FGeoTag = nullptr;

TFGeoTag::TFGeoTag(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FGeoTag");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "GeoTag");
}
