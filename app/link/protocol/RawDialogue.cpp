#include "RawDialogue.h"

namespace boardlink {
namespace {
int g_depth = 0;
}

bool RawDialogueActive() { return g_depth > 0; }
RawDialogueScope::RawDialogueScope() { ++g_depth; }
RawDialogueScope::~RawDialogueScope() { --g_depth; }

} // namespace boardlink
