#pragma once
// Edits of a script's include list and of a page timeline's animation list.
// Every change ends with the node's change notification. Results: 0, 1 an
// empty list where a move or removal needs one, 5 an index outside the list
// (or two equal move indexes) or a null argument, 8 no memory.
#include <cstdint>

#include "serializers/SerializationFrame.h"

class CQuirAnimation;
class CQuirScript;
class CQuirTimeLine;

int32_t SetScriptInclude(CQuirScript& script, int32_t index, const int32_t* id);
// An index beyond the count appends.
int32_t InsertScriptInclude(CQuirScript& script, int32_t index, int32_t id);
int32_t MoveScriptInclude(CQuirScript& script, int32_t from, int32_t to);
int32_t RemoveScriptInclude(CQuirScript& script, int32_t index);
// A copied script takes the map's next ID; its included IDs above 0 are
// translated through the map.
int32_t RenumberScript(CQuirScript& script, QuirIdMap& ids);

// A new animation entry attached to the timeline at `index` (clamped to the
// count); null without memory.
CQuirAnimation* InsertTimeLineAnimation(CQuirTimeLine& timeline, int32_t index);
int32_t MoveTimeLineAnimation(CQuirTimeLine& timeline, int32_t from, int32_t to);
// 1 when the list is empty or the index outside it.
int32_t RemoveTimeLineAnimation(CQuirTimeLine& timeline, int32_t index);
