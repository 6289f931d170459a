#pragma once
// The arithmetic of the job estimator: top-level phases with weights, each
// split into steps (sub-phases, appended as they are announced), a fraction
// of the current step, and the remaining time from the time elapsed.
#include <cstdint>
#include <vector>

class EstimateModel
{
public:
    // Weights of the phases; a count below 1 or a weight below 0 leaves one phase.
    void SetPhases(int32_t count, const float* weights);
    // Starts the clock at `nowSeconds` and the progress at 0.
    void Start(double nowSeconds);
    // Appends steps to the current phase.
    void AddSubPhases(int32_t count, const float* weights);
    void BeginStep();
    // Completes the current step (the phase, after its last step).
    void EndStep();
    void SetFraction(float fraction);
    // Pages done and left: the fraction of the current step.
    void Report(int32_t done, int32_t left);

    // 0 .. 1.
    double Done() const;
    // Seconds left from the pace so far; -1 while nothing is done or before Start.
    int32_t RemainingSeconds(double nowSeconds) const;

private:
    static std::vector<double> Normalised(int32_t count, const float* weights);
    std::vector<double> m_phases{1.0};
    std::size_t m_phase = 0;
    std::vector<double> m_steps;  // raw weights of the current phase's steps
    std::size_t m_step = 0;
    double m_fraction = 0;
    bool m_started = false;
    double m_start = 0;
};
