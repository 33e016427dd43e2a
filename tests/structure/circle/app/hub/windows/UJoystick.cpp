#include "UJoystick.h"

#include "USerChannel.h"
