/*
 * Writes single elements or whole books for the tests and reads the result back as text. The
 * fixtures build on each other: DocumentTest adds a file and a document to the kernel set-up, and
 * BookTest adds a page and its resource container. SaveBook has to come before PageRes, ResItem
 * and HasResItem, which open the saved package and look under the first page of the first
 * document.
 */
#include "FamilyTestSupport.h"

#include "base/XmlWriter.h"

std::string WriteInElement(const char16_t* name, const std::function<int32_t(IXmlWriter*)>& body, int32_t* code)
{
    return CaptureXml(
        [&](IXmlWriter* writer) {
            writer->StartElement(name);
            int32_t result = body(writer);
            if (result == 0)
                writer->EndElement(name);
            return result;
        },
        code);
}

std::string AttributeOf(const std::string& xml, const std::string& element, const std::string& name)
{
    size_t start = xml.find("<" + element);
    while (start != std::string::npos) {
        // A hit may be just the start of a longer name: searching "Page" in "<PageRes><Page ID="
        // first finds "<PageRes", sees 'R' and goes on to the next. At the end of the text the
        // index yields a null character, which counts as no match.
        char next = xml[start + 1 + element.size()];
        if (next == ' ' || next == '>' || next == '/')
            break;
        start = xml.find("<" + element, start + 1);
    }
    if (start == std::string::npos)
        return "<none>";
    size_t end = xml.find('>', start);
    std::string tag = xml.substr(start, end - start);
    size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos)
        return "<none>";
    // Skips the space, the name, the equals sign and the opening quote. In <A ID="7" the match is
    // at 2, and 2 + 2 + 3 = 7 is where the value starts.
    at += name.size() + 3;
    return tag.substr(at, tag.find('"', at) - at);
}

void DocumentTest::SetUp()
{
    KernelTest::SetUp();
    IQOBFile* file = NewFile();
    ASSERT_NE(file, nullptr);
    m_doc = file->AddDocument();
    ASSERT_NE(m_doc, nullptr);
}

void BookTest::SetUp()
{
    DocumentTest::SetUp();
    // A failed ASSERT leaves only the function it stands in, so without this check m_doc could be
    // null on the next line.
    if (HasFatalFailure())
        return;
    m_page = m_doc->AddPage();
    ASSERT_NE(m_page, nullptr);
    m_res = m_page->AddPageRes();
    ASSERT_NE(m_res, nullptr);
}

int32_t BookTest::SaveBook(int32_t subset, int32_t version)
{
    if (subset == QOB_SUBSET_M)
        m_doc->GetStructureRoot();
    return m_file->Save(U16(BookPath()).c_str(), subset, version, nullptr);
}

std::string BookTest::PageRes()
{
    return ReadBookItem(BookPath(), "/Doc_1/Page_1/PageRes_1.xml");
}

std::string BookTest::ResItem(const std::string& name)
{
    return ReadBookItem(BookPath(), "/Doc_1/Page_1/Res/" + name);
}

bool BookTest::HasResItem(const std::string& name)
{
    return BookHasItem(BookPath(), "/Doc_1/Page_1/Res/" + name);
}
