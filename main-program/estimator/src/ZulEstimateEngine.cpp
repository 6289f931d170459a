// The engine behind CreateEstimateEngine: each call on a slot moves the model
// and, once a display callback is set, reports the job's state to it.
#include <chrono>
#include <new>

#include "EstimateModel.h"
#include "WindowMessages.h"
#include "ZulEstimate.h"

namespace {

double NowSeconds()
{
    // The steady clock doesn't jump when the system time is set. Only differences between two
    // readings mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Forwards the slots to the model. The number passed to BeginStep and EndStep is ignored, since
// the model keeps its own position.
class ZulEstimateEngine final : public CZulEstimateEngine
{
public:
    void EndStep(int32_t) override { Changed([&] { m_model.EndStep(); }); }
    void SetPhases(int32_t count, const float* weights) override
    {
        Changed([&] { m_model.SetPhases(count, weights); });
    }
    void Start() override { Changed([&] { m_model.Start(NowSeconds()); }); }
    void AddSubPhases(int32_t count, const float* weights) override
    {
        Changed([&] { m_model.AddSubPhases(count, weights); });
    }
    void BeginStep(int32_t) override { Changed([&] { m_model.BeginStep(); }); }
    void SetFraction(float fraction) override { Changed([&] { m_model.SetFraction(fraction); }); }
    void Report(int32_t done, int32_t left) override { Changed([&] { m_model.Report(done, left); }); }
    // The empty slots bypass Changed, so calling them sends no report.
    void Reserved7() override {}
    void Reserved8() override {}
    void Reserved9(intptr_t) override {}
    void Reserved10(intptr_t) override {}
    void SetDisplayCallback(void* callback) override
    {
        // Setting the callback sends nothing by itself; the next change does. Null turns reports
        // off.
        m_display = reinterpret_cast<EstimateDisplayFunction>(callback);
    }
    void Notify(bool) override {}
    void Reserved13() override {}
    void Reserved14(intptr_t, intptr_t) override {}
    void SetJobId(int32_t jobId) override { m_jobId = jobId; }

private:
    // Applies the change before reading the model, so the report shows the new state. Without a
    // callback the model still advances, and one set later starts from the right position.
    template <typename Change>
    void Changed(Change change)
    {
        change();
        if (m_display == nullptr)
            return;
        // The record lives on the stack, so the callback must copy what it wants to keep. It runs
        // inside the caller's slot call, which waits for it.
        EstimateDisplayRecord record;
        record.JobId = m_jobId;
        record.Progress = static_cast<float>(m_model.Done());
        record.RemainingSeconds = m_model.RemainingSeconds(NowSeconds());
        m_display(&record);
    }

    EstimateModel m_model;
    EstimateDisplayFunction m_display = nullptr;
    // Reports carry -1 until SetJobId is called.
    int32_t m_jobId = -1;
};

}  // namespace

extern "C" CZulEstimateEngine* CreateEstimateEngine(int, int)
{
    return new (std::nothrow) ZulEstimateEngine();
}

// Deleting null does nothing, so the result of a failed creation can be passed here.
extern "C" void ReleaseEstimateEngine(CZulEstimateEngine* engine) { delete engine; }
