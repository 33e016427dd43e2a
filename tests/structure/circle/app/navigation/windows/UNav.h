#pragma once
#include "platform/Row.h"
#include "UNavMarkers.h"
