#pragma once
// Helpers of the object-family tests: writing one element with a family
// writer, and a document whose object factory makes the objects.
#include <cstdint>
#include <functional>
#include <string>

#include "BuilderTestSupport.h"
#include "qob/QOBKernel.h"

// What `body` wrote inside an element `name` (closed only on success).
std::string WriteInElement(const char16_t* name, const std::function<int32_t(IXmlWriter*)>& body, int32_t* code);

// The text of attribute `name` of the first start tag of `element` in xml,
// or "<none>" when the element or the attribute is missing.
std::string AttributeOf(const std::string& xml, const std::string& element, const std::string& name);

// A kernel test with one file and one document.
class DocumentTest : public KernelTest
{
protected:
    void SetUp() override;

    template <class T>
    T* Make(int32_t kind)
    {
        return dynamic_cast<T*>(m_doc->GetObjectFactory()->CreateObject(kind));
    }

    IQOBDoc* m_doc = nullptr;
};

// A document with one page and one page resource container, saved as
// "book.quir" in the test's folder; its items are read back through the
// package container.
class BookTest : public DocumentTest
{
protected:
    void SetUp() override;

    // Saves the book (subset M gets a structure root); the save's code.
    int32_t SaveBook(int32_t subset, int32_t version);
    std::string BookPath() const { return Path("book.quir"); }
    // The page resource part, decoded.
    std::string PageRes();
    // A data item of the page resources (below the page's "Res/" folder).
    std::string ResItem(const std::string& name);
    bool HasResItem(const std::string& name);

    IQOBPage* m_page = nullptr;
    IQOBResource* m_res = nullptr;
};
