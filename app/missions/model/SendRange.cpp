// SendRange lives in its header; its meta-object code compiles here, within the
// folder's unit.
#include "SendRange.h"

#include "moc_SendRange.cpp"
