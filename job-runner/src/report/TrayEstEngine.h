#pragma once
// CTrayEstEngine: the estimator the runner hands to the workflow layer. It
// estimates nothing itself: each call it knows becomes one EstimateCallRecord
// sent over the progress connection, and the main program replays it on the
// job's real estimator. Slots 7 to 11, 13 and 14 do nothing.
//
// The runner owns the engine and the connection holder; the holder must
// outlive the engine's use of it (SetConnection(nullptr) before freeing it).
#include <cstdint>

#include "jobrunner/ProgressRecords.h"
#include "quircore/EstimateSink.h"
#include "report/ProgressConnection.h"

namespace jobrunner {

class CTrayEstEngine final : public CZulEstimateEngine
{
public:
    CTrayEstEngine() = default;
    ~CTrayEstEngine() override = default;

    void SetConnection(ProgressConnection* holder) { m_connection = holder; }
    int32_t JobId() const { return m_jobId; }

    void EndStep(int32_t unused) override;
    void SetPhases(int32_t count, const float* weights) override;
    void Start() override;
    void AddSubPhases(int32_t count, const float* weights) override;
    void BeginStep(int32_t unused) override;
    void SetFraction(float fraction) override;
    void Report(int32_t done, int32_t left) override;
    void Reserved7() override {}
    void Reserved8() override {}
    void Reserved9(intptr_t) override {}
    void Reserved10(intptr_t) override {}
    void SetDisplayCallback(void*) override {}
    void Notify(bool flag) override;
    void Reserved13() override {}
    void Reserved14(intptr_t, intptr_t) override {}
    void SetJobId(int32_t jobId) override { m_jobId = jobId; }

    // The record of the last call, as sent.
    const EstimateCallRecord& LastRecord() const { return m_record; }

private:
    // Zeroes the record but its Fraction, stamps the job id and op, then
    // sends what `fill` wrote.
    template <typename Fill>
    void Record(int32_t op, Fill fill);

    EstimateCallRecord m_record{};
    int32_t m_jobId = 0;
    ProgressConnection* m_connection = nullptr;
};

}  // namespace jobrunner
