#pragma once
// The document's outline root and structure root. Their entries (outline
// items, stories, the style table) belong to families this kernel does not
// build yet: the roots exist, hold nothing and write no content.
#include "qob/QOBDoc.h"

class CQOBOutlineRoot final : public IQOBOutlineRoot
{
public:
    IQOBOutline* AddOutlineItem() override { return nullptr; }
    bool HasItems() const { return false; }
};

class CQOBStructureRoot final : public IQOBStructureRoot
{
public:
    IQOBStyleTable* GetStyleTable() override { return nullptr; }
    IQOBStory* AddStory() override { return nullptr; }
};
