#pragma once
// CGLAEstimateEngine: the progress object of one conversion. Engines, the
// builder kernel's save and the EPUB kernel receive it as IDKEstimateEngine;
// every call is forwarded to one operation of the caller's sink and does
// nothing without a sink. The sink stays the caller's.
#include <cstdint>

#include "qob/QOBEstimate.h"

class CZulEstimateEngine;

class CGLAEstimateEngine final : public IDKEstimateEngine
{
public:
    explicit CGLAEstimateEngine(CZulEstimateEngine* sink) : m_sink(sink) {}

    // Sink slot 3; nothing is forwarded without weights.
    void AddSubPhases(int32_t count, const float* weights) override;
    void EndStep() override;                  // sink slot 0 with 0
    void BeginStep() override;                // sink slot 4 with 0
    void SetFraction(float fraction) override;// sink slot 5
    void Report(int32_t done, int32_t left) override; // sink slot 6

    // The top-level phases (sink slot 1).
    void SetPhases(int32_t count, const float* weights);
    // Sink slot 12; the core sends 1 just before saving.
    void Notify(int32_t value);

private:
    CZulEstimateEngine* m_sink;
};
