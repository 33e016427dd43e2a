// MissionListState lives in its header; its meta-object code compiles here, within the
// folder's unit.
#include "MissionListState.h"

#include "moc_MissionListState.cpp"
