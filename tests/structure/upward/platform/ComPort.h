#pragma once
#include "Row.h"
#include "link/windows/UMain.h"
