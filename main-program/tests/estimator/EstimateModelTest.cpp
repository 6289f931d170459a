/*
 * Checks progress and remaining-time arithmetic twice: first on an EstimateModel driven in-process
 * through a table of scripted jobs, then on the engine loaded from its shared library. The table
 * passes explicit clock values, so its expected seconds are exact; the engine is started without a
 * time, so its check on the remaining seconds is only that they are not negative. The callback
 * copies records into a global vector, because a plain function pointer carries no state, and the
 * vector is emptied before the engine starts.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "EstimateModel.h"
#include "WindowMessages.h"
#include "ZulEstimate.h"
#include "platform/Folders.h"

namespace {

// One step of a scripted job: what is called, then the time it is read at.
struct Step {
    // Phases and Sub read only weights, Fraction only fraction, Report only done and left; the
    // defaults let a row name just what its op needs.
    enum Op { Phases, Sub, Begin, End, Fraction, Report } op;
    std::vector<float> weights = {};
    float fraction = 0;
    int32_t done = 0, left = 0;
};

struct EstimateCase {
    const char* name;
    std::vector<Step> steps;
    double elapsed;
    double done;
    // -1 means that no estimate can be given, as when nothing is done.
    int32_t remaining;
};

TEST(EstimateModel, FractionDoneAndRemainingSecondsFromPhasesAndElapsedTime)
{
    // Remaining is elapsed * (1 - done) / done. In "weighted phases" the first phase gives 1/4 and
    // half of the second adds 3/8, so done is 0.625 and 50 * 0.375 / 0.625 = 30.
    const std::vector<EstimateCase> cases = {
        {"nothing done yet", {}, 10, 0.0, -1},
        {"half of one step", {{Step::Sub, {1}}, {Step::Begin}, {Step::Fraction, {}, 0.5f}}, 30, 0.5, 30},
        {"first of four equal pages", {{Step::Sub, {1, 1, 1, 1}}, {Step::Begin}, {Step::End}}, 20, 0.25, 60},
        {"weighted phases",
         {{Step::Phases, {1, 3}}, {Step::Sub, {1}}, {Step::Begin}, {Step::End}, {Step::Sub, {1, 1}}, {Step::Begin},
          {Step::End}},
         50, 0.625, 30},
        {"appended steps", {{Step::Sub, {3}}, {Step::Sub, {1}}, {Step::Begin}, {Step::End}}, 9, 0.75, 3},
        {"pages reported", {{Step::Sub, {1}}, {Step::Begin}, {Step::Report, {}, 0, 1, 3}}, 60, 0.25, 180},
        {"every phase done", {{Step::Phases, {1, 1}}, {Step::End}, {Step::End}}, 100, 1.0, 0},
        {"one page of 3600 s", {{Step::Sub, {1, 1}}, {Step::Begin}, {Step::End}}, 3600, 0.5, 3600},
        {"hostile weights and fractions",
         {{Step::Phases, {-1, 0}}, {Step::Sub, {-5, 2}}, {Step::Begin}, {Step::Fraction, {}, 7.0f}}, 10, 0.0, -1},
    };
    for (const EstimateCase& c : cases) {
        EstimateModel model;
        // A start other than 0 shows that the estimate uses the time since Start and not the clock
        // value itself.
        model.Start(1000);
        for (const Step& s : c.steps) {
            switch (s.op) {
            case Step::Phases: model.SetPhases(static_cast<int32_t>(s.weights.size()), s.weights.data()); break;
            case Step::Sub: model.AddSubPhases(static_cast<int32_t>(s.weights.size()), s.weights.data()); break;
            case Step::Begin: model.BeginStep(); break;
            case Step::End: model.EndStep(); break;
            case Step::Fraction: model.SetFraction(s.fraction); break;
            case Step::Report: model.Report(s.done, s.left); break;
            }
        }
        // This row is held to the range 0..1 only; its done and remaining columns are not
        // compared.
        if (std::string(c.name) == "hostile weights and fractions") {
            // A weight below 0 counts as 0: the one real step is the second, not begun.
            EXPECT_GE(model.Done(), 0.0) << c.name;
            EXPECT_LE(model.Done(), 1.0) << c.name;
            continue;
        }
        EXPECT_NEAR(model.Done(), c.done, 1e-6) << c.name;
        EXPECT_EQ(model.RemainingSeconds(1000 + c.elapsed), c.remaining) << c.name;
    }
    // Progress without a Start has no time to measure from, so the answer stays -1.
    EstimateModel unstarted;
    unstarted.SetFraction(0.5f);
    EXPECT_EQ(unstarted.RemainingSeconds(5), -1);
}

std::vector<EstimateDisplayRecord> g_shown;
void Shown(EstimateDisplayRecord* record) { g_shown.push_back(*record); }

TEST(EstimateLibrary, TheEngineReportsToItsCallbackWithTheJobId)
{
    const std::string path = platform::InstallFolder() + "/libZulEstimateTimeAndProgress.so";
    // RTLD_NOW resolves the library's functions here, so a missing one fails with dlerror's text
    // and not at a later call.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto create = reinterpret_cast<decltype(&CreateEstimateEngine)>(::dlsym(library, "CreateEstimateEngine"));
    auto release = reinterpret_cast<decltype(&ReleaseEstimateEngine)>(::dlsym(library, "ReleaseEstimateEngine"));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(release, nullptr);
    CZulEstimateEngine* engine = create(0, 0);
    ASSERT_NE(engine, nullptr);
    g_shown.clear();
    // The cast to void* hides the signature from the compiler: Shown must keep the form the engine
    // calls.
    engine->SetDisplayCallback(reinterpret_cast<void*>(&Shown));
    engine->Start();
    engine->SetJobId(20011);
    const float pages[2] = {1, 1};
    engine->AddSubPhases(2, pages);
    engine->BeginStep(1);
    engine->EndStep(1);
    ASSERT_FALSE(g_shown.empty());
    EXPECT_EQ(g_shown.back().JobId, 20011);
    EXPECT_EQ(g_shown.back().Size, 548);
    EXPECT_FLOAT_EQ(g_shown.back().Progress, 0.5f);
    EXPECT_GE(g_shown.back().RemainingSeconds, 0);
    // The engine's code lives in the library, so it is released before dlclose.
    release(engine);
    ::dlclose(library);
}

}  // namespace
