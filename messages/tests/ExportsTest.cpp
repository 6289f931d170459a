// libMesloc.so as other programs load it: the two C entry points and nothing else.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "MeslocTestSupport.h"

namespace mesloc::test {
namespace {

TEST(Exports, OnlyTheTwoEntryPoints)
{
    if (!HasTool("nm"))
        GTEST_SKIP() << "nm is not installed";
    const std::string library = std::string(DRAVO_BIN_DIR) + "/libMesloc.so";
    std::string output;
    ASSERT_EQ(0, RunCommand("nm -D --defined-only '" + library + "'", &output));
    std::set<std::string> functions;
    std::istringstream lines(output);
    std::string address, type, name;
    while (lines >> address >> type >> name) {
        if (type == "T" || type == "W" || type == "i")
            functions.insert(name);
        else if (type != "A")  // linker-defined section marks
            ADD_FAILURE() << "unexpected exported symbol " << type << " " << name;
    }
    functions.erase("_init");
    functions.erase("_fini");
    EXPECT_EQ((std::set<std::string>{"SetLanguage", "LoadMultiLanguageString"}), functions);
}

}  // namespace
}  // namespace mesloc::test
