#pragma once
// The document's outline (`Outlines` of the root part) for a target version
// and subset.
#include <cstdint>

class CQuirFileContext;
class CQuirOutlineElem;
class IXmlWriter;

// The `OutlineElem` children of `parent`: 5 null writer, 1250 for an entry
// without title, 1 for a writer failure, else the actions writer's code.
// `rootPath` is the root part the outline was read from (its stored actions).
int32_t WriteOutlineChildren(IXmlWriter* writer, const CQuirOutlineElem& parent, CQuirFileContext& context,
                             const char16_t* rootPath, int32_t subset, int32_t version);
