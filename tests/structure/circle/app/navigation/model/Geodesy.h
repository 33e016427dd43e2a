#pragma once
#include "missions/model/MissionPoints.h"
