/*
 * Keeps a job's position as phase, step and fraction, and turns it into the share done and the
 * seconds left. SetPhases scales the weights to a sum of 1 and, like Start, returns to the
 * beginning; AddSubPhases then splits the current phase, and EndStep moves through steps and
 * phases. Done adds the finished phases to the current one's part, and RemainingSeconds extends
 * the pace since Start.
 */
#include "EstimateModel.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Counts beyond this are treated as this many (the steps are pages).
constexpr int32_t kMaxWeights = 1 << 20;

// NaN would pass through std::clamp unchanged, so values that aren't finite become 0 first.
double Clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

}  // namespace

std::vector<double> EstimateModel::Normalised(int32_t count, const float* weights)
{
    std::vector<double> out;
    if (count < 1 || weights == nullptr)
        return out;
    count = std::min(count, kMaxWeights);
    for (int32_t i = 0; i < count; ++i) {
        const double w = weights[i];
        // A bad weight becomes 0 instead of being dropped, so later entries keep their index.
        out.push_back(std::isfinite(w) && w > 0 ? w : 0.0);
    }
    return out;
}

void EstimateModel::SetPhases(int32_t count, const float* weights)
{
    std::vector<double> phases = Normalised(count, weights);
    const double sum = std::accumulate(phases.begin(), phases.end(), 0.0);
    // Falling back to one full phase avoids dividing by a zero sum. Otherwise weights 1 and 3
    // become 0.25 and 0.75.
    if (phases.empty() || sum <= 0)
        phases.assign(1, 1.0);
    else
        for (double& w : phases)
            w /= sum;
    m_phases = phases;
    m_phase = 0;
    m_steps.clear();
    m_step = 0;
    m_fraction = 0;
}

void EstimateModel::Start(double nowSeconds)
{
    m_started = true;
    m_start = nowSeconds;
    m_phase = 0;
    m_steps.clear();
    m_step = 0;
    m_fraction = 0;
}

// Steps added midway raise the phase's total, so the share done can fall.
void EstimateModel::AddSubPhases(int32_t count, const float* weights)
{
    std::vector<double> steps = Normalised(count, weights);
    m_steps.insert(m_steps.end(), steps.begin(), steps.end());
}

void EstimateModel::BeginStep() { m_fraction = 0; }

void EstimateModel::EndStep()
{
    m_fraction = 0;
    // A phase without steps ends at the first call.
    if (m_step + 1 < m_steps.size()) {
        ++m_step;
        return;
    }
    // The phase is complete: on to the next one (the last stays full).
    m_steps.clear();
    m_step = 0;
    // May end one past the last phase, which Done reads as 1.
    if (m_phase < m_phases.size())
        ++m_phase;
}

void EstimateModel::SetFraction(float fraction) { m_fraction = Clamp01(fraction); }

void EstimateModel::Report(int32_t done, int32_t left)
{
    // The sum is taken in 64 bits because two large counts could overflow 32; 0 and 0 leave the
    // fraction as it was.
    if (done >= 0 && left >= 0 && static_cast<int64_t>(done) + left > 0)
        m_fraction = Clamp01(static_cast<double>(done) / (static_cast<double>(done) + left));
}

double EstimateModel::Done() const
{
    if (m_phase >= m_phases.size())
        return 1.0;
    double done = 0;
    for (std::size_t i = 0; i < m_phase; ++i)
        done += m_phases[i];
    double inPhase = m_fraction;
    const double total = std::accumulate(m_steps.begin(), m_steps.end(), 0.0);
    if (!m_steps.empty() && total > 0) {
        double before = 0;
        for (std::size_t i = 0; i < m_step; ++i)
            before += m_steps[i];
        // With phases 0.25 and 0.75, the second split into two equal steps and its first step half
        // done, this gives 0.25, and Done returns 0.25 + 0.75 * 0.25 = 0.4375.
        inPhase = (before + m_steps[m_step] * m_fraction) / total;
    }
    return Clamp01(done + m_phases[m_phase] * Clamp01(inPhase));
}

int32_t EstimateModel::RemainingSeconds(double nowSeconds) const
{
    const double done = Done();
    if (!m_started || done <= 0)
        return -1;
    if (done >= 1)
        return 0;
    const double elapsed = std::max(0.0, nowSeconds - m_start);
    // For example, 30 seconds at 0.25 done leave 30 * 0.75 / 0.25 = 90. The cap below keeps the
    // cast within int32_t.
    const double left = elapsed * (1 - done) / done;
    return static_cast<int32_t>(std::min(left + 0.5, 2147483647.0));
}
