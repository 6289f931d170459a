/*
 * Turns estimator calls into records and sends them when a connection is set. Each reporting
 * method gives Record an op and a small function that fills in its own fields, while the fraction
 * is carried over from call to call.
 */
#include "report/TrayEstEngine.h"

#include <algorithm>

namespace jobrunner {

template <typename Fill>
void CTrayEstEngine::Record(int32_t op, Fill fill)
{
    // After SetFraction(0.5), Report(3, 7) sends First 3, Second 7 and still Fraction 0.5; the
    // other fields of the former call are gone.
    const float fraction = m_record.Fraction;
    m_record = EstimateCallRecord{};
    m_record.Fraction = fraction;
    m_record.JobId = m_jobId;
    m_record.Op = op;
    // Runs after the carried fraction is restored, so that SetFraction can replace it.
    fill(m_record);
    if (m_connection != nullptr)
        SendEstimateCall(m_connection, m_record);
}

void CTrayEstEngine::EndStep(int32_t)
{
    Record(kEstimateEndStep, [](EstimateCallRecord&) {});
}

void CTrayEstEngine::SetPhases(int32_t count, const float* weights)
{
    if (count == 0 || weights == nullptr)
        return;
    Record(kEstimateSetPhases, [&](EstimateCallRecord& record) {
        record.Count = count;
        // Count travels unchanged, but at most three weights are copied: a count of 5 sends Count
        // 5 and the first three. A negative count copies none.
        std::copy_n(weights, std::clamp(count, 0, 3), record.Values);
    });
}

void CTrayEstEngine::Start()
{
    Record(kEstimateStart, [](EstimateCallRecord&) {});
}

void CTrayEstEngine::AddSubPhases(int32_t count, const float* weights)
{
    if (count == 0 || weights == nullptr)
        return;
    Record(kEstimateAddSubPhases, [&](EstimateCallRecord& record) {
        // Of the weights only the first is sent; a negative count leaves StepValue at 0.
        record.StepCount = count;
        if (count > 0)
            record.StepValue = weights[0];
    });
}

void CTrayEstEngine::BeginStep(int32_t)
{
    Record(kEstimateBeginStep, [](EstimateCallRecord&) {});
}

void CTrayEstEngine::SetFraction(float fraction)
{
    Record(kEstimateSetFraction, [&](EstimateCallRecord& record) { record.Fraction = fraction; });
}

void CTrayEstEngine::Report(int32_t done, int32_t left)
{
    Record(kEstimateReport, [&](EstimateCallRecord& record) {
        record.First = done;
        record.Second = left;
    });
}

void CTrayEstEngine::Notify(bool flag)
{
    Record(kEstimateNotify, [&](EstimateCallRecord& record) { record.Count = flag ? 1 : 0; });
}

}  // namespace jobrunner
