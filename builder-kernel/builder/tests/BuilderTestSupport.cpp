/*
 * Helpers that turn a saved book or a fragment of XML into plain strings, plus the fixture that
 * starts and stops the kernel around each test. The book readers go through OpenBook, which hands
 * over a package its caller must delete, and copy what they need into strings or vectors before
 * deleting it. Failures surface in two ways: some helpers record a test failure, others just
 * return false or an empty result, so an absence check proves little unless the book is known to
 * exist. Paths and names are UTF-8 here and are converted to UTF-16 at the kernel and package
 * calls.
 */
#include "BuilderTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "base/EosStream.h"
#include "base/FileUtils.h"
#include "base/XmlWriter.h"
#include "kernel/Kernel.h"
#include "kernel/XmlPart.h"
#include "package/XdaPackage.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"

std::u16string U16(const std::string& text)
{
    // Text that cannot be converted becomes an empty string instead of an error, so a malformed
    // literal shows up later as an empty path or name.
    return platform::Utf8ToUtf16(text).value_or(u"");
}

std::string U8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value_or("");
}

bool FileExists(const std::string& path)
{
    // Any stat failure counts as absent, and a directory counts as present.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::string ReadFileBytes(const std::string& path)
{
    // A missing file yields an empty string, just like an empty file; pair this with FileExists
    // when the difference matters.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void KernelTest::SetUp()
{
    std::error_code ec;
    // A fatal failure here skips the test body, but the framework still calls TearDown.
    m_folder = platform::CreateTempFolder("", "qobtest", ec);
    ASSERT_FALSE(m_folder.empty()) << ec.message();
    ASSERT_EQ(KernelInitialize(U16(DRAVO_BIN_DIR).c_str()), 1);
}

void KernelTest::TearDown()
{
    // The file goes before the kernel that made it, and the folder last, because the file's work
    // folder lies inside it. A test that deletes the file itself must set m_file to null, or it
    // would be deleted twice here.
    if (m_file != nullptr)
        KernelDeleteFile(m_file);
    KernelDestroy();
    DeleteDirectoryTree(U16(m_folder).c_str());
}

IQOBFile* KernelTest::NewFile()
{
    // Each file uses the same "work" path, so the previous one has to go first. The fixture keeps
    // ownership of the returned file, and an earlier pointer is dead after this call.
    if (m_file != nullptr)
        KernelDeleteFile(m_file);
    m_file = KernelCreateFile(WidePath("work").c_str());
    return m_file;
}

namespace {

// Returns null when the package cannot be created or the book cannot be opened; otherwise the
// caller owns the package.
IXdaPackage* OpenBook(const std::string& book)
{
    XdaPackageParams params{nullptr, nullptr, 3, 0, 0};
    // A named variable keeps the text alive while params points into it.
    std::u16string resource = U16(DRAVO_BIN_DIR);
    params.resourceFolder = resource.c_str();
    IXdaPackage* package = nullptr;
    if (CreateXdaPackage(&params, &package) != XDA_OK)
        return nullptr;
    if (package->OpenFile(U16(book).c_str(), 1) != XDA_OK) {
        delete package;
        return nullptr;
    }
    return package;
}

}  // namespace

std::string ReadBookItem(const std::string& book, const std::string& item)
{
    IXdaPackage* package = OpenBook(book);
    EXPECT_NE(package, nullptr) << book;
    // ASSERT macros need a void function, so the check is an EXPECT followed by an explicit
    // return.
    if (package == nullptr)
        return "";
    std::u16string path = U16(item);
    int64_t size = 0;
    XdaKeyInfo key{kXdaRawAll, nullptr};
    // The first call passes no buffer and obtains the size; the second fills a string of that
    // size. An empty item skips the second call.
    int32_t code = package->ReadItem(path.c_str(), nullptr, &size, 0, &key);
    EXPECT_EQ(code, XDA_OK) << item;
    std::string content(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (code == XDA_OK && size > 0) {
        key = XdaKeyInfo{kXdaRawAll, nullptr};
        EXPECT_EQ(package->ReadItem(path.c_str(), content.data(), &size, 0, &key), XDA_OK) << item;
        content.resize(static_cast<size_t>(size));
    }
    delete package;
    return content;
}

bool BookHasItem(const std::string& book, const std::string& item)
{
    IXdaPackage* package = OpenBook(book);
    if (package == nullptr)
        return false;
    // An unopenable book also gives false, without failing the test.
    bool found = package->GetPathKind(U16(item).c_str()) == 2;
    delete package;
    return found;
}

std::vector<std::string> ListBookItems(const std::string& book)
{
    std::vector<std::string> items;
    IXdaPackage* package = OpenBook(book);
    if (package == nullptr)
        return items;
    std::vector<CWideString> names;
    package->ListItems(u"/", names);
    for (const CWideString& name : names)
        items.push_back(U8(name.GetText()));
    delete package;
    return items;
}

std::vector<StoredItem> StoredItems(IXdaPackage& package)
{
    // Asks for each item's offset and its bytes as stored, not decoded, then orders by offset:
    // items found at 900, 100 and 500 come back as 100, 500, 900.
    std::vector<CWideString> names;
    EXPECT_EQ(package.ListItems(u"/", names), XDA_OK);
    std::vector<std::pair<int64_t, StoredItem>> located;
    for (const CWideString& name : names) {
        int64_t offset = -1;
        int64_t size = 0;
        EXPECT_EQ(package.GetItemLocation(name.GetText(), &offset, &size), XDA_OK) << U8(name.GetText());
        XdaKeyInfo key{kXdaRawStored, nullptr};
        EXPECT_EQ(package.ReadItem(name.GetText(), nullptr, &size, 0, &key), XDA_OK) << U8(name.GetText());
        std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
        key = XdaKeyInfo{kXdaRawStored, nullptr};
        if (size > 0) {
            EXPECT_EQ(package.ReadItem(name.GetText(), bytes.data(), &size, 0, &key), XDA_OK) << U8(name.GetText());
        }
        located.push_back({offset, StoredItem{U8(name.GetText()), bytes}});
    }
    // Compares offsets alone, since StoredItem has no ordering; equal offsets keep the listing
    // order.
    std::stable_sort(located.begin(), located.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<StoredItem> items;
    for (auto& entry : located)
        items.push_back(std::move(entry.second));
    return items;
}

std::vector<StoredItem> StoredBookItems(const std::string& book)
{
    IXdaPackage* package = OpenBook(book);
    EXPECT_NE(package, nullptr) << book;
    if (package == nullptr)
        return {};
    std::vector<StoredItem> items = StoredItems(*package);
    delete package;
    return items;
}

std::string CaptureXml(const std::function<int32_t(IXmlWriter*)>& write, int32_t* code)
{
    CXmlPart part;
    EXPECT_EQ(part.Begin(true), 0);
    *code = write(part.Writer());
    // The part is ended before its stream is reopened for reading, and whatever code the callback
    // returned, so output written ahead of an error is still returned.
    part.End();
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    std::string text;
    if (part.Stream()->Open(EOS_MODE_READ) == EOS_OK && ReadEosStreamAll(part.Stream(), &bytes, &size) == EOS_OK) {
        text.assign(reinterpret_cast<char*>(bytes), static_cast<size_t>(size));
        // The read hands over an array that this function must free.
        delete[] bytes;
    }
    return text;
}

size_t CountOf(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    // Advances by one character, so overlapping matches count: "aa" occurs twice in "aaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

std::string RunCommand(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return output;
    }
    char buffer[4096];
    size_t got;
    // Reads to the end before closing, so the command is not cut off by a closed pipe. Appending
    // by length keeps zero bytes.
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    *status = pclose(pipe);
    return output;
}
