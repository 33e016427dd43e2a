#include "UWaypointList.h"

#include "platform/InitSteps.h"

TFWaypointList *FWaypointList = nullptr;

TFWaypointList::TFWaypointList(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FWaypointList");
    platform::ShowInitStep(4, "Waypointlists");
}
