#pragma once
// CZulEstimateEngine: the caller's progress estimator, handed to the
// conversion through ConvertParams::EstimateSink. It belongs to the caller:
// the core never destroys it and calls it only on the converting thread.
// The slot order is fixed (the job runner records and replays the calls);
// the core calls EndStep, SetPhases, AddSubPhases, BeginStep, SetFraction,
// Report and Notify.
#include <cstdint>

class CZulEstimateEngine
{
public:
    virtual void EndStep(int32_t unused) = 0;                           // 0
    virtual void SetPhases(int32_t count, const float* weights) = 0;    // 1
    virtual void Start() = 0;                                           // 2
    virtual void AddSubPhases(int32_t count, const float* weights) = 0; // 3
    virtual void BeginStep(int32_t unused) = 0;                         // 4
    virtual void SetFraction(float fraction) = 0;                       // 5
    virtual void Report(int32_t done, int32_t left) = 0;                // 6
    virtual void Reserved7() = 0;
    virtual void Reserved8() = 0;
    virtual void Reserved9(intptr_t value) = 0;
    virtual void Reserved10(intptr_t value) = 0;
    virtual void SetDisplayCallback(void* callback) = 0;                // 11
    virtual void Notify(bool flag) = 0;                                 // 12
    virtual void Reserved13() = 0;
    virtual void Reserved14(intptr_t first, intptr_t second) = 0;
    virtual void SetJobId(int32_t jobId) = 0;                           // 15
    virtual ~CZulEstimateEngine() = default;                            // 16
};
