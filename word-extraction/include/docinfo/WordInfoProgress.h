#pragma once
// The progress object of ExtractWordInfo's caller, in slot order; the
// library calls slots 0, 2, 3 and 4 (the outline pass).
#include <cstdint>

class WordInfoProgress {
public:
    virtual void Step() = 0;                                         // 0: one step done
    virtual void Reserved1() = 0;                                    // 1
    virtual void SetSteps(int32_t count, const float* weights) = 0;  // 2
    virtual void Begin() = 0;                                        // 3
    virtual void Reset() = 0;                                        // 4
    virtual ~WordInfoProgress() = default;
};
