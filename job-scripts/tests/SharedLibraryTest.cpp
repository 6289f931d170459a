// libJobDeck.so as other programs load it: only the C entry points are
// visible, and a job goes through it end to end.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>

#include "TestSupport.h"

namespace jobdeck::test {
namespace {

// Tests put this path between single quotes in a shell command, so the build folder must not
// contain a single quote.
const std::string kLibrary = std::string(DRAVO_BIN_DIR) + "/libJobDeck.so";

TEST(SharedLibrary, ExportsOnlyTheCEntryPoints)
{
    if (!HasTool("nm"))
        GTEST_SKIP() << "nm is not installed";
    std::string output;
    // With --defined-only each line has an address, a type and a name. Undefined symbols have no
    // address and would shift the three-field reading below.
    ASSERT_EQ(0, RunCommand("nm -D --defined-only '" + kLibrary + "'", &output));
    // The sets are compared whole, so a missing entry point fails as well as an extra one. A new C
    // function has to be added here.
    const std::set<std::string> expected = {
        "PARAMS_CreatJobDeck_Ex", "PARAMS_ParserJobDeck_Ex", "PARAMS_DeleteJobParam_Ex", "PARAMS_APPENDJOBPARAM",
        "PARAMS_CreatJobDeck",    "PARAMS_ParserJobDeck",    "PARAMS_DeltetAllJobList",  "PARAMS_ParsePSCTMList",
        "PARAMS_DeletePSCTMList", "PARSER_GetDestFileName",  "PARSER_GetParameterName",
    };
    std::set<std::string> functions;
    std::istringstream lines(output);
    std::string address, type, name;
    while (lines >> address >> type >> name) {
        // Weak functions (W) count too: an inline or template function that leaks out of the
        // library lands in the set and breaks the comparison. Exported data, such as type D or B,
        // is reported by name.
        if (type == "T" || type == "W" || type == "i")
            functions.insert(name);
        else if (type != "A")  // linker-defined section marks
            ADD_FAILURE() << "unexpected exported symbol " << type << " " << name;
    }
    // The toolchain's start files may add these two; erasing a name that is absent does nothing.
    functions.erase("_init");
    functions.erase("_fini");
    EXPECT_EQ(expected, functions);
}

TEST(SharedLibrary, RunsAJobWithAKeyThroughTheLibrary)
{
    // Declared before the library is loaded, so its code sees the redirected environment from the
    // start.
    IsolatedFolders folders;
    TempFolder work;
    // RTLD_NOW resolves every function at load time, so an unresolved one fails here with a
    // dlerror text and not in the middle of the job.
    void* library = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << ::dlerror();
    // decltype takes the signatures from the header without calling or linking the functions, so
    // the casts follow any change of the declarations.
    auto create = reinterpret_cast<decltype(&PARAMS_CreatJobDeck_Ex)>(::dlsym(library, "PARAMS_CreatJobDeck_Ex"));
    auto parse = reinterpret_cast<decltype(&PARAMS_ParserJobDeck_Ex)>(::dlsym(library, "PARAMS_ParserJobDeck_Ex"));
    auto release = reinterpret_cast<decltype(&PARAMS_DeleteJobParam_Ex)>(::dlsym(library, "PARAMS_DeleteJobParam_Ex"));
    ASSERT_TRUE(create && parse && release);

    const JobLists lists({{"/in/a.pdf", "QUIR"}}, {{"/out/a.quir"}});
    const std::string path = work.File("job.job");
    ASSERT_EQ(1, create(U16(path).c_str(), lists.Sources(), lists.Targets(), 0, nullptr, 0, nullptr, nullptr,
                        nullptr, nullptr, 20003, nullptr, u"3000", nullptr, u"a2V5", 4));
    auto job = std::make_unique<JobParamEx>();
    ASSERT_EQ(1, parse(U16(path).c_str(), job.get()));
    EXPECT_EQ(20003, job->JobID);
    // An ASSERT, because the comparison below reads three bytes of KeyData. The key was passed as
    // 4 characters and comes back as 3 bytes.
    ASSERT_EQ(3, job->KeyLength);
    EXPECT_EQ(0, std::memcmp("key", job->KeyData, 3));
    ASSERT_NE(nullptr, job->Sources);
    EXPECT_NE(nullptr, job->Sources->Template);
    // Memory that the library allocated is given back through the library, and before dlclose. The
    // record itself stays with the unique_ptr, so its cleared KeyData can still be checked.
    release(job.get());
    EXPECT_EQ(nullptr, job->KeyData);
    ::dlclose(library);
}

}  // namespace
}  // namespace jobdeck::test
