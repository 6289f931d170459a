#pragma once
// IDKEstimateEngine: the progress object a caller may hand to IQOBFile::Save
// and IQOBFile::BeginSave. The caller owns it; the builder never destroys it
// and calls only AddSubPhases (1, null), BeginStep and SetFraction, on the
// thread that saves.
#include <cstdint>

class IDKEstimateEngine
{
public:
    // Divides the current step into count sub-phases of the relative weights
    // (count floats); forwarded only when weights is non-null.
    virtual void AddSubPhases(int32_t count, const float* weights) = 0;
    virtual void EndStep() = 0;
    virtual void BeginStep() = 0;
    // fraction: 0..1 within the current step.
    virtual void SetFraction(float fraction) = 0;
    virtual void Report(int32_t first, int32_t second) = 0;
    virtual ~IDKEstimateEngine() = default;
};
