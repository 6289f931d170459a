#pragma once
// CEKRootParser: reads META-INF/container.xml and collects the full-path of
// every rootfile of the first rootfiles element, in document order.
#include "base/WideString.h"
#include "xml/EKXMLParser.h"
#include "xml/StateStack.h"

#include <vector>

class COCFContainer;

class CEKRootParser : public CEKXMLParser {
public:
    int StartElement(const char16_t* name, const char16_t** attributes) override;
    int EndElement(const char16_t* name) override;

    // 0 at least one path found; 1 none; 7206 bad arguments; 7209 the item
    // does not open; 7213 the XML reader failed.
    int32_t ReadRootFiles(std::vector<CWideString>* output, const char16_t* path, COCFContainer* container);

private:
    void Reset();

    EKStateStack m_states;
    std::vector<CWideString>* m_output = nullptr;
    bool m_found = false;
};

// Opens `path` in the container, runs `parser` over it, then closes and
// releases the item: 7209 when it does not open, 7213 when the parse fails.
int32_t ParseContainerItem(CEKXMLParser* parser, COCFContainer* container, const char16_t* path);
