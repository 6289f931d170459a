#pragma once
// IDKEstimateEngine: the progress object a caller may hand to IQOBFile::Save
// and IQOBFile::BeginSave. The caller owns it; the builder never destroys it
// and calls only AddSubPhases (1, null), BeginStep and SetFraction, on the
// thread that saves.
#include <cstdint>

class IDKEstimateEngine
{
public:
    // Forwards count and weights only when weights is non-null.
    virtual void AddSubPhases(int32_t count, const int32_t* weights) = 0;
    virtual void EndStep() = 0;
    virtual void BeginStep() = 0;
    // fraction: 0..1 within the current step.
    virtual void SetFraction(float fraction) = 0;
    virtual void Report(int32_t first, int32_t second) = 0;
    virtual ~IDKEstimateEngine() = default;
};
