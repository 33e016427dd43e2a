#include "UJoystick.h"
