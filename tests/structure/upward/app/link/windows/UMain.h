#pragma once
#include "platform/ComPort.h"
