#pragma once
// Books the conversion core (libQUIRCore.so, loaded by the caller) makes from
// text files, for the tests of fonts in books.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fonts/FontManager.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "quircore/ConvertOptions.h"
#include "quircore/QUIRCore.h"

// Converts `bytes` as the text file `<folder>/<name>.txt` into
// `<folder>/<name>.quir` on A5 pages at 12 points; `fileType` is the core's
// QUIRFileType (2 subset A, every font embedded; 0 Full, no font embedded).
// The book's path, empty on failure.
inline std::string MakeCoreTextBook(void* core, const std::string& folder, const std::string& name,
                                    const std::string& bytes, int32_t fileType)
{
    auto init = reinterpret_cast<int (*)()>(dlsym(core, "InitQUIRCoreDLL"));
    auto convert = reinterpret_cast<int (*)(ConvertParams*)>(dlsym(core, "ConvertFileToQUIR"));
    auto destroy = reinterpret_cast<int (*)()>(dlsym(core, "DestroyQUIRCoreDLL"));
    if (!init || !convert || !destroy)
        return {};
    const std::string source = folder + "/" + name + ".txt", book = folder + "/" + name + ".quir";
    std::ofstream(source, std::ios::binary) << bytes;
    const std::u16string source16 = platform::Utf8ToUtf16(source).value(), book16 = platform::Utf8ToUtf16(book).value();
    auto options = std::make_unique<ConvertOptions>();
    options->QUIRFileType = fileType;
    options->PageSizeWidth = 148.0f;
    options->PageSizeHeight = 210.0f;
    options->FONTSIZE = 12.0f;
    ConvertParams params{};
    params.SourcePath = source16.c_str();
    params.FirstPage = 1;
    params.LastPage = -1;
    params.OutputPath = book16.c_str();
    params.FirstPageNumber = 1;
    params.LastPageNumber = -1;
    params.Options = options.get();
    init();
    const int result = convert(&params);
    destroy();
    return result == 0 ? book : std::string();
}

// Tests of such books: the kernel's font manager and the core's library for
// the suite, a temporary folder per test.
class CoreTextBookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(CreateZemFontManager(u"/nonexistent/kernel/"), 0);
        s_core = dlopen((std::string(DRAVO_BIN_DIR) + "/libQUIRCore.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    static void TearDownTestSuite()
    {
        if (s_core)
            dlclose(s_core);
        s_core = nullptr;
        DestroyZemFontManager();
    }
    void SetUp() override
    {
        ASSERT_NE(s_core, nullptr) << dlerror();
        std::error_code error;
        folder = platform::CreateTempFolder("", "corebook", error);
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder;
    static inline void* s_core = nullptr;
};
