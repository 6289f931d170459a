#pragma once
// CEKNCXParser: reads the first navMap of the NCX into the book's tree of
// nav-point records. Elements may carry a prefix bound to the NCX namespace.
#include "base/WideString.h"
#include "xml/EKXMLParser.h"
#include "xml/StateStack.h"

#include <cstdint>
#include <vector>

struct EKBookModel;
struct NavPointRecord;
class COCFContainer;

class CEKNCXParser : public CEKXMLParser {
public:
    ~CEKNCXParser() override;

    int StartElement(const char16_t* name, const char16_t** attributes) override;
    int EndElement(const char16_t* name) override;
    int CharacterData(const char16_t* text, int length) override;

    // 0 a navMap was read; 1 none; 7206 bad arguments; 7209 the item does not
    // open; 7213 the XML reader failed. Starts the book's navigation afresh.
    int32_t ReadNavMap(EKBookModel* book, COCFContainer* container, const char16_t* ncxPath);

private:
    void Reset();
    void StartNavPoint(const char16_t** attributes);

    EKStateStack m_states;
    CWideString m_ncxPath;
    EKBookModel* m_book = nullptr;
    std::vector<uint32_t> m_open;  // positions of the nav points not yet closed, outermost first
    int32_t m_sequence = 0;
    CWideString m_prefix;
    bool m_found = false;
};
