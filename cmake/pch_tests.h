// Headers nearly every test unit includes, compiled once per test program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pch_widgets.h"
