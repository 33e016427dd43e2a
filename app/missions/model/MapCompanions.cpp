// MapCompanions lives in its header; its meta-object code compiles here, within the
// folder's unit.
#include "MapCompanions.h"

#include "moc_MapCompanions.cpp"
