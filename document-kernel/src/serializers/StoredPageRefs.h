#pragma once
// The page references that a part holds as it is stored, read again through
// the file context: page edits check with them which parts a removal touches.
#include <cstdint>
#include <vector>

#include "storage/SaxHandler.h"

class CQuirFileContext;

// The page references of the `Goto` destinations (`Dest`: `PageNum` numbers
// and `PageID` IDs) that a stored part holds, appended to the lists; the
// reader's code. Those the context kept from the part's load need no read.
int32_t ScanStoredPageRefs(CQuirFileContext& context, const char16_t* partPath, std::vector<int32_t>& pageNumbers,
                           std::vector<int32_t>& pageIds);

// Passes a parse's events on to `next` and collects the page references on
// the way. They are those ScanStoredPageRefs finds when the parse saw every
// event to its end: `next` refused none (the readers skip what a handler
// refuses).
class CStoredPageRefTee final : public IXmlSaxHandler {
public:
    explicit CStoredPageRefTee(IXmlSaxHandler* next) : m_next(next) {}
    int32_t StartDocument() override;
    int32_t Attribute(const char16_t* name, const SaxValue* value) override;
    int32_t StartElement(const char16_t* name) override;
    int32_t Characters(const SaxValue* value) override;
    int32_t EndElement(const char16_t* name) override;
    int32_t EndDocument() override;

    bool Complete() const { return m_ended && !m_refused; }
    std::vector<int32_t> numbers;
    std::vector<int32_t> ids;

private:
    int32_t Pass(int32_t result)
    {
        m_refused = m_refused || result != 0;
        return result;
    }

    IXmlSaxHandler* m_next;
    bool m_ended = false;
    bool m_refused = false;
    // Per open element: 1 a `Goto`, 2 a `Dest`, 0 any other.
    std::vector<uint8_t> m_open;
};
