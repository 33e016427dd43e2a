#include "USerChannel.h"

#include "UJoystick.h"
