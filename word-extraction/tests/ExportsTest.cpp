// The library's exports as a loaded library: its export list, the idle-page
// list, the parser marker, registration, class requests, and the ZID write-back
// read by razuz-tool and the independent python3 ZID reader.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DocInfoTestSupport.h"
#include "TypeLibRegistration.h"
#include "ZidWriteBack.h"
#include "docinfo/DocInfoProbe.h"
#include "platform/Registry.h"

using docinfotest::Folder;

using docinfotest::Wide;

namespace {

const std::string kZidReader = std::string(DRAVO_SOURCE_DIR) + "/older-container/tests/zid_reader.py";
const std::string kZidWriter = std::string(DRAVO_SOURCE_DIR) + "/older-container/tests/zid_writer.py";

// The folder is the library's path cut at its last slash. The write-back tests pass it on as the
// place where RazuzAzav is looked up.
std::string LibraryFolder()
{
    std::string library = DOCINFO_LIBRARY;
    return library.substr(0, library.rfind('/'));
}

// The ASSERT ends only this helper, not the test that called it, so after a failed writer run the
// caller still goes on and reports further failures of its own.
void MakeZid(const Folder& folder, const std::string& path)
{
    const std::string layout = folder.Path("layout.json");
    // A single one-byte item and no catalogue or links, so whatever the readers list later was put
    // there by the write-back.
    docinfotest::WriteText(layout, R"({"items": [{"type": 99, "content": {"hex": "00"}}]})");
    int status = -1;
    const std::string out = docinfotest::Run("python3 '" + kZidWriter + "' '" + layout + "' '" + path + "' 2>&1", &status);
    ASSERT_EQ(0, status) << out;
}

// Keeps the reader's output lines that start with the prefix, in the order printed. A reader that
// fails is reported here without stopping the test, and the caller's check on the number of lines
// then usually fails too.
std::vector<std::string> ReaderLines(const std::string& path, const std::string& prefix)
{
    int status = -1;
    std::istringstream out(docinfotest::Run("python3 '" + kZidReader + "' '" + path + "'", &status));
    EXPECT_EQ(0, status);
    std::vector<std::string> lines;
    // rfind with position 0 can match only at the start of the line, so a prefix found further
    // along does not count.
    for (std::string line; std::getline(out, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The bytes are taken as unsigned char because a signed 0xB5 would be negative and c >> 4
    // would index before the digits. As it is, 0xB5 gives 11 and 5, printed as "b5".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

TEST(Exports, OnlyTheExportsLeaveTheLibrary)
{
    int status = -1;
    std::istringstream out(docinfotest::Run("nm -D --defined-only '" + std::string(DOCINFO_LIBRARY) + "'", &status));
    ASSERT_EQ(0, status);
    std::set<std::string> names;
    for (std::string line; std::getline(out, line);) {
        // nm prints the address, the type letter and the name, so the name is what follows the
        // last space.
        const std::string name = line.substr(line.rfind(' ') + 1);
        // T marks global code and W a weak symbol; symbols of other types, such as data, are not
        // compared.
        if (line.find(" T ") != std::string::npos || line.find(" W ") != std::string::npos)
            names.insert(name);
    }
    const std::set<std::string> expected = {
        "ClearIdlePageArray", "DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer",
        "ExtractWordInfo", "ExtractWordInfoForAddin", "ExtractWordInfoForZul", "GetIdlePageArray",
        "GetWordAddressLinkForZID", "GetWordFilePathAndName", "GetWordGotoPageLinkForZID", "GetWordOutlineForQUIR",
        "GetWordOutlineForZID", "GetWordStructInfo", "GetWordStructInfoByPageNum", "SetWordInfoToZID",
        "WriteInfoXml", "XMLParserInitialize", "XMLParserUninitialize"};
    // Whole sets are compared, so an export added to the library fails here just as a missing one
    // does. A new export has to be entered in the list above.
    EXPECT_EQ(expected, names);
}

TEST(Exports, IdlePageArrayRefusesEmptyInputAndKeepsTheList)
{
    Folder folder;
    const std::string path = folder.Path("i.xml");
    docinfotest::WriteText(path, docinfotest::InfoXml(R"(<Outlines Num="1"><Outline PageNum="6"/></Outlines>)"));
    // Both idle pages lie before page 6, so the outline entry should be read as page 6 - 2 = 4.
    const int32_t pages[] = {2, 5};
    ASSERT_EQ(1, GetIdlePageArray(pages, 2));
    // A null array and a zero count each return 0. Neither may clear the list set before, which
    // the page 4 read below confirms.
    EXPECT_EQ(0, GetIdlePageArray(nullptr, 3));
    EXPECT_EQ(0, GetIdlePageArray(pages, 0));
    int32_t count = 1;
    QuirOutlineRecord record{};
    ASSERT_EQ(1, GetWordOutlineForQUIR(Wide(path).c_str(), &count, &record));
    EXPECT_EQ(4, record.page);
    // The add-in's extraction empties the list.
    EXPECT_EQ(0, ExtractWordInfoForAddin(nullptr, nullptr, Wide(path).c_str(), nullptr, 0));
    // The same file now gives its stored page 6, although the extraction itself returned 0 for its
    // null arguments.
    ASSERT_EQ(1, GetWordOutlineForQUIR(Wide(path).c_str(), &count, &record));
    EXPECT_EQ(6, record.page);
    // The list outlives the calls that use it, so it is emptied here to keep later tests from
    // reading shifted pages.
    ClearIdlePageArray();
}

TEST(Exports, ParserMarkerAndClassRequests)
{
    // The marker is a flag and not a counter: two initialisations are undone by one
    // uninitialisation, and a further one returns 0 again.
    EXPECT_EQ(0, XMLParserUninitialize());
    EXPECT_EQ(1, XMLParserInitialize());
    EXPECT_EQ(1, XMLParserInitialize());
    EXPECT_EQ(1, XMLParserUninitialize());
    EXPECT_EQ(0, XMLParserUninitialize());
    // Starts as a non-null value so that the check below can tell that the refused request really
    // set the pointer to null.
    void* object = reinterpret_cast<void*>(1);
    const uint8_t classId[16] = {1};
    // 0x80040111 is COM's CLASS_E_CLASSNOTAVAILABLE. The literal does not fit a signed 32-bit int,
    // hence the cast to the function's return type.
    EXPECT_EQ(static_cast<int32_t>(0x80040111), DllGetClassObject(classId, classId, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(0, DllCanUnloadNow());
    // Without a Word application object both extractions give 0, even with both paths present.
    EXPECT_EQ(0, ExtractWordInfo(nullptr, u"/x.doc", u"/x.xml", 0));
    EXPECT_EQ(0, ExtractWordInfoForZul(nullptr, u"/x.doc", u"/x.xml", 0, 1));
}

TEST(Exports, RegistrationWritesAndRemovesTheTypeLibraryEntry)
{
    Folder folder;
    const std::string registry = folder.Path("registry.ini");
    // An unrelated key is there from the start, to show that registering and unregistering leave
    // the rest of the file as it was.
    docinfotest::WriteText(registry, "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder = \"AllUser\"\n");
    const char* before = std::getenv("DRAVO_REGISTRY");
    // The value is copied because the setenv below may invalidate the pointer getenv returned.
    const std::string saved = before ? before : "";
    // RegisterTypeLibrary is given no registry path, so this variable is what points it and the
    // Dll functions at the temporary file. It must be set before the first of them runs.
    setenv("DRAVO_REGISTRY", registry.c_str(), 1);
    EXPECT_EQ(0, docinfo::RegisterTypeLibrary("/opt/dravo/bin/libDocInfoProbe.so"));
    EXPECT_EQ(0, docinfo::RegisterTypeLibrary("/opt/dravo/bin/libDocInfoProbe.so"));  // replaced, not doubled
    auto file = platform::RegistryFile::Load(registry);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ("DocInfoProbe", file->GetString(docinfo::kTypeLibKey, "@").value_or(""));
    EXPECT_EQ("/opt/dravo/bin/libDocInfoProbe.so", file->GetString(docinfo::kTypeLibKey, "0\\linux").value_or(""));
    EXPECT_EQ("AllUser", file->GetString("HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo", "AppDataFolder")
                             .value_or(""));
    const std::string text = docinfotest::ReadText(registry);
    // The name followed by a quote is the entry's default value; the path contains
    // "DocInfoProbe.so" and does not match that form. First and last position agree only if the
    // value stands there once, ahead of the path.
    EXPECT_EQ(text.find("DocInfoProbe"), text.rfind("DocInfoProbe\""));
    EXPECT_EQ(0, DllUnregisterServer());
    // The file is loaded again because the object read earlier holds the state from before the
    // entry was removed.
    file = platform::RegistryFile::Load(registry);
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(file->GetString(docinfo::kTypeLibKey, "@").has_value());
    EXPECT_EQ("AllUser", file->GetString("HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo", "AppDataFolder")
                             .value_or(""));
    EXPECT_EQ(0, DllRegisterServer());
    EXPECT_EQ(0, DllUnregisterServer());
    // A variable that was not set before is removed again instead of being left as an empty
    // string.
    if (before)
        setenv("DRAVO_REGISTRY", saved.c_str(), 1);
    else
        unsetenv("DRAVO_REGISTRY");
}

TEST(ZidWriteBack, CatalogueAndLinksReadBackByBothReaders)
{
    Folder folder;
    const std::string xml = folder.Path("w.xml");
    const std::string zid = folder.Path("book.zid");
    MakeZid(folder, zid);
    docinfotest::WriteText(
        xml, docinfotest::InfoXml(
                 R"(<Outlines Level="0" Num="2"><Outline Level="1" Title="&#x7B2C;&#x4E00;&#x7AE0;" PageNum="3" Param1="10" Param2="20">)"
                 R"(<Outline Level="2" Title="B" PageNum="4"/></Outline></Outlines>)"
                 R"(<GotoPageLinks Num="1"><GotoPageLink OwnerPage="2" SrcTop="5" SrcBottom="15" SrcLeft="1" SrcRight="9" DestPage="4"/></GotoPageLinks>)"
                 R"(<AddressLinks Num="1"><AddressLink OwnerPage="3" SrcTop="1" SrcBottom="2" SrcLeft="3" SrcRight="4" Address="http://a/"/></AddressLinks>)"));
    // Through the loaded library: it finds RazuzAzav in its own folder.
    void* library = dlopen(DOCINFO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    // dlsym returns an untyped pointer, so this signature has to be kept in step with the exported
    // function by hand; the compiler cannot notice a difference.
    auto setWordInfo = reinterpret_cast<uint8_t (*)(const char16_t*, const char16_t*)>(dlsym(library, "SetWordInfoToZID"));
    ASSERT_NE(nullptr, setWordInfo);
    // The pointer is valid only until the dlclose below, and the write must be finished by then
    // because the readers open the container next.
    EXPECT_EQ(1, setWordInfo(Wide(xml).c_str(), Wide(zid).c_str()));
    dlclose(library);

    const std::vector<std::string> catalog = ReaderLines(zid, "catalog ");
    ASSERT_EQ(2u, catalog.size());
    // The line gives number 1, parent 0, the children mark 1, page 3 and kind 1. Then come
    // little-endian doubles, 10.0 ending in 24 40 and 20.0 in 34 40, followed by 16 zero bytes.
    // The length 16 is passed because the literal contains zero bytes. The title, given as U+7B2C
    // U+4E00 U+7AE0 in the XML, is stored in GBK as B5DA D2BB D5C2.
    EXPECT_EQ("catalog 1 0 1 3 1 " + Hex(std::string("\0\0\0\0\0\0\x24\x40\0\0\0\0\0\0\x34\x40", 16)) +
                  std::string(32, '0') + " " + Hex("\xB5\xDA\xD2\xBB\xD5\xC2"),
              catalog[0]);
    EXPECT_EQ(0u, catalog[1].find("catalog 2 1 0 4 1 "));
    const std::vector<std::string> links = ReaderLines(zid, "links ");
    ASSERT_EQ(1u, links.size());
    // The first two numbers match the one page link and the one address link in the XML; without
    // an address link the next test sees "links 1 0".
    EXPECT_EQ("links 1 1 0 0 0 0", links[0]);
    const std::vector<std::string> address = ReaderLines(zid, "address ");
    ASSERT_EQ(1u, address.size());
    EXPECT_NE(std::string::npos, address[0].find(Hex("http://a/")));

    // The second reader turns the stored GBK title back into UTF-8, so this also checks the
    // encoding from the other side.
    int status = -1;
    const std::string tool = docinfotest::Run(std::string("'") + RAZUZ_TOOL + "' get catalog '" + zid + "'", &status);
    EXPECT_EQ(0, status);
    EXPECT_NE(std::string::npos, tool.find("\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0")) << tool;  // the title, UTF-8
}

TEST(ZidWriteBack, LinksWithoutOutlineAndNothingAtAll)
{
    Folder folder;
    const std::string zid = folder.Path("links.zid");
    MakeZid(folder, zid);
    const std::string xml = folder.Path("l.xml");
    docinfotest::WriteText(xml, docinfotest::InfoXml(
                                    R"(<Outlines Level="0" Num="0"/><GotoPageLinks Num="1"><GotoPageLink OwnerPage="1" DestPage="2"/></GotoPageLinks>)"));
    // Called directly here, with the folder of RazuzAzav passed in instead of being found from the
    // loaded library.
    EXPECT_TRUE(docinfo::WriteWordInfoToZid(Wide(xml).c_str(), Wide(zid).c_str(), LibraryFolder()));
    // The prefix has no trailing space, so any line beginning with "catalog" would fail the check.
    EXPECT_TRUE(ReaderLines(zid, "catalog").empty());
    EXPECT_EQ((std::vector<std::string>{"links 1 0 0 0 0 0"}), ReaderLines(zid, "links "));

    const std::string empty = folder.Path("e.xml");
    const std::string untouched = folder.Path("untouched.zid");
    MakeZid(folder, untouched);
    // With neither outline nor links the call still succeeds, but the container must stay the same
    // byte for byte, not merely read the same.
    const std::string before = docinfotest::ReadText(untouched);
    docinfotest::WriteText(empty, docinfotest::InfoXml(R"(<Outlines Level="0" Num="0"/>)"));
    EXPECT_TRUE(docinfo::WriteWordInfoToZid(Wide(empty).c_str(), Wide(untouched).c_str(), LibraryFolder()));
    EXPECT_EQ(before, docinfotest::ReadText(untouched));

    // No RazuzAzav in the folder, an unreadable XML, a missing path: 0.
    EXPECT_FALSE(docinfo::WriteWordInfoToZid(Wide(xml).c_str(), Wide(zid).c_str(), folder.Path("none")));
    EXPECT_FALSE(docinfo::WriteWordInfoToZid(u"/nonexistent.xml", Wide(zid).c_str(), LibraryFolder()));
    EXPECT_EQ(0, SetWordInfoToZID(nullptr, Wide(zid).c_str()));
}
