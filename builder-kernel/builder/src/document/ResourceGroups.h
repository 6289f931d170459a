#pragma once
// How a resource container's objects are put into the groups of its "Res"
// element: the order of the groups, the image file cluster gathered for the
// write, and the levels that put every pattern, composite graphic unit and
// table after the objects it refers to.
#include <cstdint>
#include <vector>

#include "base/WideString.h"

class CQOBResource;
class IQOBObject;

struct ResourceGroup {
    CWideString name;
    std::vector<IQOBObject*> objects;
};

// 0, or 1 when the references among patterns, composite graphic units and
// tables form a cycle (or memory runs out).
int32_t CollectResourceGroups(CQOBResource& container, int32_t subset, int32_t version,
                              std::vector<ResourceGroup>& groups);

// The groups of the referring kinds, deepest level first: a level holds the
// composite graphic units, then the patterns, then the tables of that level.
// False on a reference cycle.
bool OrderByReferences(const std::vector<IQOBObject*>& composites, const std::vector<IQOBObject*>& patterns,
                       const std::vector<IQOBObject*>& tables, std::vector<std::vector<IQOBObject*>>& levels);
