// StatusChoice lives in its header; its meta-object code compiles here, within the
// folder's unit.
#include "StatusChoice.h"

#include "moc_StatusChoice.cpp"
