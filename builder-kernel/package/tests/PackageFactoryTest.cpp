// The package factory and Create: private temporary folders and the header
// arguments a new package accepts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "PackageTestSupport.h"

using namespace pkgtest;
namespace fs = std::filesystem;

namespace {

// A folder that is missing or cannot be read gives an empty list, because the error_code form of
// directory_iterator does not throw. An empty result therefore does not prove that the folder
// exists. rfind at position 0 matches the start of a name and nothing further in.
std::vector<std::string> FoldersStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            found.push_back(entry.path().string());
    }
    return found;
}

TEST(PackageFactory, MakesAPrivateFolderInTheWorkFolderAndRemovesItWithThePackage)
{
    ScratchFolder scratch;
    PackageOptions options;
    // Two levels below the scratch folder, of which the next line makes the upper one; the factory
    // has to make the last one itself.
    options.workFolder = scratch / "not/yet";
    fs::create_directories(scratch / "not");
    {
        // Both packages live until the end of this block, so they need separate folders in the
        // same work folder, and both are destroyed before the last check.
        auto first = MakePackage(options);
        auto second = MakePackage(options);
        std::vector<std::string> folders = FoldersStartingWith(options.workFolder, "~XDAPAC");
        ASSERT_EQ(folders.size(), 2u);
        struct stat info {};
        ASSERT_EQ(stat(folders[0].c_str(), &info), 0);
        // The mask drops the file type bits and leaves the permissions: 0700 lets the owner in and
        // nobody else.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // An extracted copy that is never released goes with the folder.
        ASSERT_EQ(first->Create(u"", kXdaSubsetFull, kXdaVersion12, 0, 0), 0);
        Bytes bytes = TextBytes(100, 1);
        ASSERT_EQ(first->AddItemFromMemory(u"/a", bytes.data(), 100, nullptr, 0, 0), 0);
        CWideString temp;
        ASSERT_EQ(first->ExtractItem(u"/a", temp, 0, nullptr), 0);
        EXPECT_TRUE(fs::exists(U8(temp)));
    }
    EXPECT_TRUE(FoldersStartingWith(options.workFolder, "~XDAPAC").empty());
}

TEST(PackageFactory, WithoutWorkFolderUsesThePrivateTemporaryFolder)
{
    auto package = MakePackage();
    ASSERT_EQ(package->Create(u"", kXdaSubsetA, kXdaVersion10, 0, 0), 0);
    Bytes bytes = TextBytes(10, 1);
    ASSERT_EQ(package->AddItemFromMemory(u"/a", bytes.data(), 10, nullptr, 0, 0), 0);
    CWideString temp;
    ASSERT_EQ(package->ExtractItem(u"/a", temp, 0, nullptr), 0);
    std::string path = U8(temp);
    EXPECT_NE(path.find("/~XDAPAC"), std::string::npos) << path;
    EXPECT_NE(path.find("Dravo"), std::string::npos) << path;
}

TEST(PackageFactory, RefusesBadParameters)
{
    // The same pointer goes through every call, so the null check at the end covers all four
    // refusals.
    IXdaPackage* package = nullptr;
    EXPECT_EQ(CreateXdaPackage(nullptr, &package), 5);
    XdaPackageParams params{nullptr, u"/res", 4, 0, 0};
    EXPECT_EQ(CreateXdaPackage(&params, &package), 1);
    params.entryCheckMode = 3;
    params.resourceFolder = nullptr;
    EXPECT_EQ(CreateXdaPackage(&params, &package), 1);
    // A null resource folder gave 1; an empty one, with the other fields unchanged, gives 5.
    params.resourceFolder = u"";
    EXPECT_EQ(CreateXdaPackage(&params, &package), 5);
    EXPECT_EQ(package, nullptr);
}

// When code is not 0, packageVersion is 0, the answer of a package that Create left closed. The
// name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct CreateCase {
    const char* name;
    int32_t version;
    int32_t width;
    int32_t headerFlag;
    int32_t code;
    uint32_t packageVersion;
};

class PackageCreate : public ::testing::TestWithParam<CreateCase>
{
};

TEST_P(PackageCreate, HeaderArguments)
{
    const CreateCase& c = GetParam();
    auto package = MakePackage();
    EXPECT_EQ(package->Create(u"", kXdaSubsetFull, c.version, c.width, c.headerFlag), c.code);
    EXPECT_EQ(package->GetPackageVersion(), c.packageVersion);
    if (c.code != 0) {
        // Left closed.
        EXPECT_EQ(package->Save(0, 0), 1);
        Bytes one{1};
        EXPECT_EQ(package->AddItemFromMemory(u"/a", one.data(), 1, nullptr, 0, 0), 1);
    }
}

// Versions 1.1 and 1.0 both report 0x100, while 1.2 and no version report 0x101. Widths 0, 2, 4
// and 8 pass; width 3 and a header flag of 1 give 5060.
INSTANTIATE_TEST_SUITE_P(Cases, PackageCreate,
                         ::testing::Values(CreateCase{"Version12", kXdaVersion12, 0, 0, 0, 0x101},
                                           CreateCase{"Version11", kXdaVersion11, 4, 0, 0, 0x100},
                                           CreateCase{"Version10", kXdaVersion10, 8, 0, 0, 0x100},
                                           CreateCase{"NoVersion", 0, 2, 0, 0, 0x101},
                                           CreateCase{"HeaderFlag", kXdaVersion12, 4, 1, 5060, 0},
                                           CreateCase{"Width3", kXdaVersion12, 3, 0, 5060, 0}),
                         [](const ::testing::TestParamInfo<CreateCase>& info) { return info.param.name; });

}  // namespace
