// Compiled into every test program: the rows of each area the program links
// (its header is reachable only then) are undone around every test.
#include "SharedTables.h"

#if __has_include("link/model/LinkNeeds.h")
#include "link/model/LinkNeeds.h"
static const bool kLinkRowsKept = testsupport::KeepAroundEveryTest(&boardlink::Needs);
#endif
#if __has_include("hub/model/HubNeeds.h")
#include "hub/model/HubNeeds.h"
static const bool kHubRowsKept = testsupport::KeepAroundEveryTest(&hub::Needs);
#endif
#if __has_include("settings/model/SettingsNeeds.h")
#include "settings/model/SettingsNeeds.h"
static const bool kSettingsRowsKept = testsupport::KeepAroundEveryTest(&settings::Needs);
#endif
#if __has_include("navigation/model/NavNeeds.h")
#include "navigation/model/NavNeeds.h"
static const bool kNavRowsKept = testsupport::KeepAroundEveryTest(&nav::Needs);
#endif
#if __has_include("missions/model/MissionsNeeds.h")
#include "missions/model/MissionsNeeds.h"
static const bool kMissionsRowsKept = testsupport::KeepAroundEveryTest(&missions::Needs);
#endif
