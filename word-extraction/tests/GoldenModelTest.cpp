// docinfo-tool over Word documents described as documents for the fake
// host: the Word-structure XML of each equals its golden file
// (golden/models/NAME.xml) and passes xmllint, and the run's calls equal
// its golden call log (golden/models/NAME.calls). DOCINFO_UPDATE_GOLDEN=1
// rewrites both after a reviewed change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DocInfoTestSupport.h"

namespace {

struct GoldenModel {
    const char* name;
    const char* command;  // "extract" or "extract-logged"
    const char* structure;
    int status;
};

const GoldenModel kGoldenModels[] = {
    // Levels 1, 3, 2, 1 nest; the '?' leaves the title; body text is no heading.
    {"outline-levels", "extract", "", 0},
    // "_top" and a missing bookmark lead to page 1; a REF field finds its
    // bookmark, one to a missing bookmark and a PAGE field give nothing.
    {"links", "extract", "", 0},
    // A heading over pages 3 to 5 gives three items; the empty last
    // paragraph none.
    {"heading-span", "extract-logged", "1", 0},
    // A paragraph flowing from column 1 into column 2 of its page.
    {"two-columns", "extract-logged", "1", 0},
    // A table over pages 2 to 4 whose left padding reads 0 (5.4 taken), one
    // on page 5; the paragraph inside a cell gives nothing.
    {"table-span", "extract-logged", "1", 0},
    {"shapes", "extract-logged", "1", 0},
    // The structure pass fails: the run is repeated without it and fails.
    {"structure-retry", "extract-logged", "1", 1},
};

}  // namespace

TEST(GoldenModels, WordStructureXml)
{
    const std::string models = DRAVO_TEST_DATA "/golden/models/";
    const char* update = std::getenv("DOCINFO_UPDATE_GOLDEN");
    for (const GoldenModel& m : kGoldenModels) {
        docinfotest::Folder folder;
        const std::string model = folder.Path(std::string(m.name) + ".json");
        // The run's calls go to a log of the test's own.
        std::string described = docinfotest::ReadText(models + m.name + ".json");
        described.insert(described.find('{') + 1, "\"callLog\": \"" + folder.Path("calls.txt") + "\", ");
        docinfotest::WriteText(model, described);
        const std::string xml = folder.Path("out.xml");
        int status = -1;
        docinfotest::Run("XDG_RUNTIME_DIR='" + folder.Path("") + "' XDG_CONFIG_HOME='" + folder.Path("config") + "' '" DOCINFO_TOOL
                         "' " + m.command + " '" + model + "' '" + xml + "' " + m.structure + " 2>/dev/null",
                         &status);
        EXPECT_EQ(status, m.status) << m.name;
        const std::string written = docinfotest::ReadText(xml);
        if (update && *update)
            docinfotest::WriteText(models + m.name + ".xml", written);
        EXPECT_EQ(written, docinfotest::ReadText(models + m.name + ".xml")) << m.name;
        // The model's path is the test's own: the golden log names it MODEL.
        std::string calls = docinfotest::ReadText(folder.Path("calls.txt"));
        for (size_t at = calls.find(model); at != std::string::npos; at = calls.find(model, at))
            calls.replace(at, model.size(), "MODEL");
        if (update && *update)
            docinfotest::WriteText(models + m.name + ".calls", calls);
        EXPECT_EQ(calls, docinfotest::ReadText(models + m.name + ".calls")) << m.name;
        int lint = -1;
        docinfotest::Run("xmllint --noout '" + xml + "' 2>&1", &lint);
        EXPECT_EQ(lint, 0) << m.name;
    }
}
