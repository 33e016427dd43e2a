// Headers nearly every test unit includes, compiled once for all test programs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pch_widgets.h"
