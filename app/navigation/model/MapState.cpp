// MapState lives in its header; its meta-object code compiles here, within the
// folder's unit.
#include "MapState.h"

#include "moc_MapState.cpp"
