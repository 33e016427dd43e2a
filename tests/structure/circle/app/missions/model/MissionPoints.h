#pragma once

#include "navigation/model/MapScale.h"
