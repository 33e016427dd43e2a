#include "UNavMarkers.h"
