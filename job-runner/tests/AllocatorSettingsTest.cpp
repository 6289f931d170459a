// JobRunner carries the allocator settings of the programs that convert, and
// the MALLOC_CONF environment variable overrides them setting by setting. The
// allocator tells what it read when asked to (confirm_conf): each source of
// settings in its order, and every setting it took from it.
#include <map>
#include <string>
#include <vector>

#include "RunnerTestSupport.h"
#include "platform/FastAllocatorSettings.h"

namespace {

struct AllocatorReport
{
    std::vector<std::string> sources;           // the text of each source, in the order read
    std::map<std::string, std::string> values;  // each setting's last value
};

std::string QuotedPart(const std::string& line)
{
    const size_t first = line.find('"');
    const size_t last = line.rfind('"');
    return first == std::string::npos || last <= first ? std::string() : line.substr(first + 1, last - first - 1);
}

AllocatorReport ReadReport(const std::string& err)
{
    AllocatorReport report;
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        if (end == std::string::npos)
            end = err.size();
        const std::string line = err.substr(start, end - start);
        start = end + 1;
        static const std::string kSource = "<jemalloc>: malloc_conf #";
        static const std::string kSet = "<jemalloc>: -- Set conf value: ";
        if (line.compare(0, kSource.size(), kSource) == 0) {
            report.sources.push_back(QuotedPart(line));
        } else if (line.compare(0, kSet.size(), kSet) == 0) {
            const std::string setting = line.substr(kSet.size());
            const size_t colon = setting.find(':');
            if (colon != std::string::npos)
                report.values[setting.substr(0, colon)] = setting.substr(colon + 1);
        }
    }
    return report;
}

class AllocatorSettings : public IsolatedEnv
{
protected:
    void SetUp() override
    {
        if (!FileExists(Runner()))
            GTEST_SKIP() << "JobRunner is not built (it waits for the conversion core)";
#ifndef DRAVO_FAST_ALLOCATOR
        GTEST_SKIP() << "this build's programs keep the sanitizer's allocator";
#endif
    }
    static std::string Runner() { return std::string(DRAVO_BIN_DIR) + "/JobRunner"; }
};

// "name:value,name:value" as a map.
std::map<std::string, std::string> SettingsOf(const std::string& text)
{
    std::map<std::string, std::string> settings;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string setting = text.substr(start, end - start);
        const size_t colon = setting.find(':');
        if (colon != std::string::npos)
            settings[setting.substr(0, colon)] = setting.substr(colon + 1);
        start = end + 1;
    }
    return settings;
}

TEST_F(AllocatorSettings, ProgramsSettingsComeFirstAndTheEnvironmentOverridesThemOneByOne)
{
    const std::string own = platform::kFastAllocatorSettings;
    const std::map<std::string, std::string> ownSettings = SettingsOf(own);
    ASSERT_EQ(ownSettings.count("narenas"), 1u) << own;
    // MALLOC_CONF beside confirm_conf: nothing, one of the program's settings,
    // another one, both.
    for (const char* extra : {"", "narenas:4", "dirty_decay_ms:2000", "dirty_decay_ms:2000,narenas:2"}) {
        SCOPED_TRACE(extra);
        const std::string environment = std::string("confirm_conf:true") + (*extra ? "," : "") + extra;
        ScopedEnv conf("MALLOC_CONF", environment);
        const ProcessResult run = RunProgram({Runner(), "--help"});
        const AllocatorReport report = ReadReport(run.err);
        ASSERT_FALSE(report.sources.empty()) << "the allocator reported nothing:\n" << run.err;
        // The program's own string is read, and before the environment's.
        size_t ownAt = report.sources.size(), environmentAt = report.sources.size();
        for (size_t i = 0; i < report.sources.size(); ++i) {
            if (report.sources[i] == own && ownAt == report.sources.size())
                ownAt = i;
            if (report.sources[i] == environment)
                environmentAt = i;
        }
        ASSERT_LT(ownAt, report.sources.size()) << run.err;
        ASSERT_LT(environmentAt, report.sources.size()) << run.err;
        EXPECT_LT(ownAt, environmentAt) << run.err;
        // What is in force: the program's settings, each one the environment
        // names replaced by its value.
        std::map<std::string, std::string> expected = ownSettings;
        for (const auto& [name, value] : SettingsOf(environment))
            expected[name] = value;
        EXPECT_EQ(report.values, expected) << run.err;
    }
}

}  // namespace
