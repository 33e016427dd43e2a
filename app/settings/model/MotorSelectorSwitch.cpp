// MotorSelectorSwitch lives in its header; its meta-object code compiles here, within the
// folder's unit.
#include "MotorSelectorSwitch.h"

#include "moc_MotorSelectorSwitch.cpp"
