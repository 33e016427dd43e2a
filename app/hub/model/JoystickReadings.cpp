// JoystickReadings lives in its header; its meta-object code compiles here, within the
// folder's unit.
#include "JoystickReadings.h"

#include "moc_JoystickReadings.cpp"
