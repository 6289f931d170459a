/*
 * Passes progress calls on to an optional estimate sink; without a sink each call does nothing, so
 * callers need no test of their own.
 */
#include "core/EstimateAdapter.h"

#include "quircore/EstimateSink.h"

void CGLAEstimateEngine::AddSubPhases(int32_t count, const float* weights)
{
    // A null weight array is dropped here, whereas SetPhases hands its array on untested.
    if (m_sink != nullptr && weights != nullptr)
        m_sink->AddSubPhases(count, weights);
}

void CGLAEstimateEngine::EndStep()
{
    if (m_sink != nullptr)
        m_sink->EndStep(0);
}

void CGLAEstimateEngine::BeginStep()
{
    if (m_sink != nullptr)
        m_sink->BeginStep(0);
}

void CGLAEstimateEngine::SetFraction(float fraction)
{
    if (m_sink != nullptr)
        m_sink->SetFraction(fraction);
}

void CGLAEstimateEngine::Report(int32_t done, int32_t left)
{
    if (m_sink != nullptr)
        m_sink->Report(done, left);
}

void CGLAEstimateEngine::SetPhases(int32_t count, const float* weights)
{
    if (m_sink != nullptr)
        m_sink->SetPhases(count, weights);
}

void CGLAEstimateEngine::Notify(int32_t value)
{
    // Any nonzero value, negative ones included, reaches the sink as true.
    if (m_sink != nullptr)
        m_sink->Notify(value != 0);
}
