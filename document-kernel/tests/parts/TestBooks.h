/*
 * Gives each test a temporary folder of its own and writes package files into it for the code
 * under test to open. A test derives from the fixture, lists the items as paths with their bytes,
 * and gets back the UTF-16 path of the saved book. The folder has to exist before a book or loose
 * file is written, and it is removed with its contents when the test ends.
 */
#pragma once
// Small books for the document parts' tests: package files made from items
// in memory, saved once or more (each later save adds an item "/rN").
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "package/XdaPackage.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"

using BookItems = std::map<std::u16string, std::string>;

class TestBookFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code error;
        m_folder = platform::CreateTempFolder("", "quirbook", error);
        // A fatal failure here makes googletest skip the test body, so no book is written without
        // a folder.
        ASSERT_FALSE(m_folder.empty());
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // In the file `name` of the folder, or a new name when empty.
    std::u16string MakeBook(const BookItems& items, int saves = 1, const std::string& name = std::string())
    {
        // The counter moves on only for unnamed books, which become book0.quir, book1.quir and so
        // on.
        const std::string file = name.empty() ? "book" + std::to_string(m_books++) + ".quir" : name;
        std::u16string path = platform::Utf8ToUtf16(m_folder + "/" + file).value_or(u"");
        XdaPackageParams params{nullptr, u"/nonexistent", 0, 1, 0};
        IXdaPackage* raw = nullptr;
        EXPECT_EQ(CreateXdaPackage(&params, &raw), 0);
        std::unique_ptr<IXdaPackage> package(raw);
        EXPECT_EQ(package->Create(path.c_str(), kXdaSubsetFull, kXdaVersion11, 0, 0), 0);
        XdaEcsPair end{XDA_ECS_END, nullptr};
        // The map is sorted by path, so items are added in that order, however the test lists
        // them.
        for (const auto& [name, text] : items)
            EXPECT_EQ(package->AddItemFromMemory(name.c_str(), text.data(), int64_t(text.size()), &end, 1, 0), 0);
        EXPECT_EQ(package->Save(0, 0), 0);
        // The save above counts as the first, so saves = 3 adds /r1 and /r2 here.
        for (int i = 1; i < saves; ++i) {
            std::string item = "revision " + std::to_string(i);
            std::u16string name = platform::Utf8ToUtf16("/r" + std::to_string(i)).value_or(u"");
            EXPECT_EQ(package->AddItemFromMemory(name.c_str(), item.data(), int64_t(item.size()), &end, 1, 0), 0);
            EXPECT_EQ(package->Save(1, 0), 0);
        }
        return path;
    }

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    void WriteFile(const std::string& path, const std::string& bytes) const
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }

    std::string m_folder;
    int m_books = 0;
};
