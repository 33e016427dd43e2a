#pragma once
#include "navigation/windows/UNav.h"
