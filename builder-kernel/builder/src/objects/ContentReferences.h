#pragma once
// What the content of a pattern cell, a composite graphic unit or a table
// refers to: the IDs of the graphic units its page objects place, so that
// the resource writer puts those before the object holding the content.
#include <cstdint>
#include <vector>

class IQOBLayerList;

// Appends the unit IDs of the page objects of `content` (null: none).
void CollectPlacedUnitIds(IQOBLayerList* content, std::vector<int32_t>& ids);
