#pragma once
// A position in a reflow story: block, then character offset in the block;
// (-1, -1) is past the end.
#include <cstdint>

struct StoryPosition {
    int32_t block = -1;
    int32_t offset = -1;

    bool IsEnd() const { return block == -1 && offset == -1; }
    friend bool operator==(const StoryPosition&, const StoryPosition&) = default;
    friend bool operator<(const StoryPosition& a, const StoryPosition& b)
    {
        if (a.IsEnd() || b.IsEnd())
            return !a.IsEnd() && b.IsEnd();
        return a.block != b.block ? a.block < b.block : a.offset < b.offset;
    }
};
