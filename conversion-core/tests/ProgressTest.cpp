// The progress adapter's forwarding to the caller's sink, and the message
// holder with the set of unsupported features.
#include <functional>

#include "CoreTestSupport.h"
#include "core/ConvertCallbacks.h"
#include "core/EstimateAdapter.h"
#include "mesloc/Mesloc.h"

namespace {

// Two entries, matching the count of 2 passed with the pointer. Their values and order reappear in
// the expected texts.
const float kWeights[] = {0.2f, 0.05f};

struct Forwarding {
    const char* name;
    std::function<void(CGLAEstimateEngine&)> call;
    // The complete list of calls the sink should have recorded; empty means that nothing may reach
    // it, as for sub-phases without weights.
    std::vector<std::string> expected;
};

TEST(EstimateAdapter, ForwardsEachOperationToOneSinkOperation)
{
    const Forwarding cases[] = {
        {"AddSubPhases", [](CGLAEstimateEngine& a) { a.AddSubPhases(2, kWeights); }, {"sub 2 0.2 0.05"}},
        {"AddSubPhases without weights", [](CGLAEstimateEngine& a) { a.AddSubPhases(1, nullptr); }, {}},
        {"EndStep", [](CGLAEstimateEngine& a) { a.EndStep(); }, {"end"}},
        {"BeginStep", [](CGLAEstimateEngine& a) { a.BeginStep(); }, {"begin"}},
        {"SetFraction", [](CGLAEstimateEngine& a) { a.SetFraction(0.5f); }, {"fraction 0.5"}},
        {"Report", [](CGLAEstimateEngine& a) { a.Report(3, 4); }, {"report 3 4"}},
        {"SetPhases", [](CGLAEstimateEngine& a) { a.SetPhases(2, kWeights); }, {"phases 2 0.2 0.05"}},
        {"Notify", [](CGLAEstimateEngine& a) { a.Notify(1); }, {"notify 1"}},
    };
    for (const Forwarding& c : cases) {
        // A new sink for each row, so its record holds one operation only, and comparing the whole
        // list also catches an extra call. The sink is declared before the adapter that points to
        // it and therefore outlives it.
        RecordingSink sink;
        CGLAEstimateEngine adapter(&sink);
        c.call(adapter);
        EXPECT_EQ(sink.calls, c.expected) << c.name;
    }
}

TEST(EstimateAdapter, TheFractionArrivesAsTheSameFloat)
{
    RecordingSink sink;
    CGLAEstimateEngine adapter(&sink);
    // The call is made through the interface, as by code that does not know the adapter's type.
    IDKEstimateEngine& progress = adapter;
    progress.SetFraction(0.5f);
    ASSERT_EQ(sink.fractions.size(), 1u);
    EXPECT_EQ(sink.fractions[0], 0.5f);
}

TEST(EstimateAdapter, WithoutSinkEveryOperationDoesNothing)
{
    // Each operation has to check for the missing sink itself; the test passes if none of them
    // crashes.
    CGLAEstimateEngine adapter(nullptr);
    adapter.AddSubPhases(2, kWeights);
    adapter.EndStep();
    adapter.BeginStep();
    adapter.SetFraction(1.0f);
    adapter.Report(1, 2);
    adapter.SetPhases(2, kWeights);
    adapter.Notify(1);
    SUCCEED();
}

class Callbacks : public testing::Test
{
protected:
    // The tests compare message texts word for word, so the language is fixed before each of them.
    void SetUp() override { SetLanguage(1); }
    // The process-wide pointer may refer to the holder this fixture owns. It is cleared here,
    // before the members are destroyed, so that it does not outlive the holder.
    void TearDown() override { SetProcessCallbacks(nullptr); }

    // Builds a new holder wired to the recorder and destroys the previous one, so a reference from
    // an earlier call is no longer valid. The values 21 and 22 should come back with each message.
    ConvertCallbacks& Holder()
    {
        ConvertParams params{};
        m_recorder.Attach(params);
        m_holder = std::make_unique<ConvertCallbacks>();
        m_holder->SetCallbacks(params.MessageCallback, params.EventCallback);
        m_holder->SetUserValues(21, 22);
        return *m_holder;
    }

    CallbackRecorder m_recorder;
    std::unique_ptr<ConvertCallbacks> m_holder;
};

TEST_F(Callbacks, UnsupportedFeaturesAreReportedOnceInAscendingOrder)
{
    ConvertCallbacks& holder = Holder();
    // Of these six, three give a message: 1, 2 and 4, in that order. The second 1 adds nothing,
    // and 7 and -1 are passed over. They are noted after Holder() because a new holder empties the
    // set.
    for (int32_t kind : {4, 1, 2, 1, 7, -1})
        NoteUnsupportedFeature(kind);
    holder.ReportUnsupportedFeatures();
    std::vector<std::string> texts;
    for (const auto& message : m_recorder.messages) {
        texts.push_back(message.text);
        EXPECT_EQ(message.kind, QUIR_MESSAGE_WARNING);
        EXPECT_EQ(message.userValue1, 21);
        EXPECT_EQ(message.userValue2, 22);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Source file have the patterns that can not be converted yet",
                                                "Source file have the actions that can not be converted yet",
                                                "Source file has render modes that can not be converted yet"}));
    // The first report emptied the set, so the count stays at 3.
    holder.ReportUnsupportedFeatures();
    EXPECT_EQ(m_recorder.messages.size(), 3u);
}

TEST_F(Callbacks, ANewHolderStartsWithAnEmptyFeatureSet)
{
    // Noted before the holder exists: the order is what is tested.
    NoteUnsupportedFeature(0);
    ConvertCallbacks& holder = Holder();
    holder.ReportUnsupportedFeatures();
    EXPECT_TRUE(m_recorder.messages.empty());
}

TEST_F(Callbacks, ThePasswordQueryReportsAnErrorAndGivesNoPassword)
{
    EXPECT_EQ(QueryDocumentPassword(), 0);  // no holder: silent
    SetProcessCallbacks(&Holder());
    EXPECT_EQ(QueryDocumentPassword(), 0);
    ASSERT_EQ(m_recorder.messages.size(), 1u);
    EXPECT_EQ(m_recorder.messages[0].text, "Encrypt file can not be converted.");
    EXPECT_EQ(m_recorder.messages[0].kind, QUIR_MESSAGE_ERROR);
}

TEST_F(Callbacks, WithoutCallbacksNothingIsCalled)
{
    ConvertCallbacks holder;
    holder.ReportMessage("text", 0);
    holder.SendPageEvent(3);
    NoteUnsupportedFeature(1);
    holder.ReportUnsupportedFeatures();
    SUCCEED();
}

}  // namespace
