// TransferSwitches lives in its header; its meta-object code compiles here, within the
// folder's unit.
#include "TransferSwitches.h"

#include "moc_TransferSwitches.cpp"
