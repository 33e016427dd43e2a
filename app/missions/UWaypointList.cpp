/*
 * Builds the waypoint list dialog and reports its start to any existing splash screen.
 */
#include "UWaypointList.h"

#include "link/USplashScreen.h"

TFWaypointList *FWaypointList = nullptr;

TFWaypointList::TFWaypointList(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FWaypointList");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "Waypointlists");
}
