#pragma once
// Small books for the page tests: package items written from memory into a
// book file of a temporary folder, and opened with their first document.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MemoryPackage.h"
#include "fonts/FontCache.h"
#include "package/XdaPackage.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "render/RenderDevice.h"
#include "zem/QuirDocument.h"

using BookItems = std::map<std::u16string, std::string>;

// The main header naming one document at Doc_0/Document.xml.
inline const char* BookMainHeader()
{
    return R"(<__main Version="1.2" PhysicalModel="XDA" SubsetType="QUIR_Full">)"
           R"(<DocBody><DocRoot>Doc_0/Document.xml</DocRoot><DocInfo><DocID>d0</DocID></DocInfo></DocBody></__main>)";
}

// A book open on its first document; the folder goes with it.
class OpenBook {
public:
    // `kernelFolder` holds the resources (binary schemas) conversions need.
    explicit OpenBook(const BookItems& items, const std::u16string& kernelFolder = u"/nonexistent")
    {
        std::error_code error;
        m_folder = platform::CreateTempFolder("", "quirbook", error);
        if (m_folder.empty())
            return;
        std::u16string path = platform::Utf8ToUtf16(m_folder + "/book.quir").value_or(u"");
        if (!WriteBookFile(path, items))
            return;
        m_file = std::make_unique<CQuirFile>(kernelFolder.c_str(), nullptr);
        if (m_file->Open(path.c_str(), 0) == 0)
            m_file->GetDocument(&m_document, 0, nullptr);
    }
    ~OpenBook()
    {
        if (m_file)
            m_file->Close();
        m_file.reset();
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }
    OpenBook(const OpenBook&) = delete;
    OpenBook& operator=(const OpenBook&) = delete;

    IQuirDocument* Document() const { return m_document; }
    CQuirFile* File() const { return m_file.get(); }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::unique_ptr<CQuirFile> m_file;
    IQuirDocument* m_document = nullptr;
};

// The book file of `book` opened afresh in `file` on its first document;
// null when it cannot be read.
inline IQuirDocument* ReopenBook(const OpenBook& book, CQuirFile& file)
{
    const std::u16string path = platform::Utf8ToUtf16(book.Folder() + "/book.quir").value_or(u"");
    IQuirDocument* document = nullptr;
    if (file.Open(path.c_str(), 0) != 0 || file.GetDocument(&document, 0, nullptr) != 0)
        return nullptr;
    return document;
}

// A document part of one page ("Page_1/Content.xml") with a unit of
// `unitMm` millimetres and the physical and application box `box`.
inline std::string OnePageDocument(const char* unitMm, const char* box)
{
    return std::string("<Document><CommonData><DefaultUnit>") + unitMm + "</DefaultUnit><MaxUnitID>90</MaxUnitID>" +
           "<PageArea><PhysicalBox>" + box + "</PhysicalBox><ApplicationBox>" + box +
           "</ApplicationBox></PageArea></CommonData><Pages><PageSet Count=\"1\">" +
           "<Page ID=\"11\" BaseLoc=\"Page_1/Content.xml\"/></PageSet></Pages></Document>";
}

// A book of one page (document, page and resource parts) opened with its
// page fetched for each case.
class OnePageBookTest : public ::testing::Test {
protected:
    void OpenPage(const std::string& document, const char* page, const char* resources,
                  const BookItems& extra = {})
    {
        BookItems items{{u"/__main.xml", BookMainHeader()},
                        {u"/Doc_0/Document.xml", document},
                        {u"/Doc_0/Page_1/Content.xml", page},
                        {u"/Doc_0/Page_1/Res.xml", resources}};
        items.insert(extra.begin(), extra.end());
        m_book = std::make_unique<OpenBook>(items);
        m_document = m_book->Document();
        ASSERT_NE(m_document, nullptr);
        m_page = m_document->GetPage(1);
        ASSERT_NE(m_page, nullptr);
    }
    // A 200 x 200 page in points whose text runs, placed by fixed character
    // distances, measure without glyph metrics (a bare font cache).
    void OpenTextPage(const char* page, const char* resources, const BookItems& extra = {})
    {
        OpenPage(OnePageDocument("0.35277777777777775", "0 0 200 200"), page, resources, extra);
        ASSERT_NE(m_page, nullptr);
        CQuirFileContext* context = static_cast<CQuirDocument*>(m_document)->GetFileContext();
        ASSERT_NE(context, nullptr);
        if (CZemFontCache::EnsureCreated(context) != 0 && !context->GetFontCache())
            context->SetFontCache(new CZemFontCache());
    }
    void TearDown() override
    {
        if (m_page)
            m_document->ReleasePageObject(m_page);
    }

    std::unique_ptr<OpenBook> m_book;
    IQuirDocument* m_document = nullptr;
    IQuirPage* m_page = nullptr;
};

// A 100 x 80 buffer of `fill` at 96 dpi as a drawing target.
inline RenderTarget PageBufferTarget(std::vector<uint32_t>& pixels, uint32_t fill = 0xFFFFFFFFu)
{
    pixels.assign(100 * 80, fill);
    RenderTarget target;
    target.width = 100;
    target.height = 80;
    target.pixelFormat = 1;
    target.dpi = 96;
    target.pixels = pixels.data();
    return target;
}

// Draws the page at scale 1 over the area into a 100 x 80 buffer of `fill`.
inline int32_t DrawPage(IQuirDocument* document, int32_t page, std::vector<uint32_t>& pixels,
                        QuirRect area = {0, 0, 100, 80}, uint32_t fill = 0xFFFFFFFFu)
{
    RenderTarget target = PageBufferTarget(pixels, fill);
    QuirRenderRecord record{page, 1, &target, area, 1.0, 1.0, 0.0, 0, 1.0, 0};
    return document->RenderPage(&record, nullptr);
}

// The colour of a pixel of a 100 x 80 drawing.
inline uint32_t Rgb(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y) * 100 + x] & 0xFFFFFFu; }
