// OnlineVersions lives in its header; its meta-object code compiles here, within the
// folder's unit.
#include "OnlineVersions.h"

#include "moc_OnlineVersions.cpp"
