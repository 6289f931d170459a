#pragma once
// CEKOPFParser: reads the OPF package document into the book model: manifest,
// spine, metadata table, guide, cover candidates and the NCX path. Names are
// compared exactly; Dublin Core elements count only under a declared prefix.
#include "base/WideString.h"
#include "xml/EKXMLParser.h"
#include "xml/StateStack.h"

#include <vector>

struct EKBookModel;
class COCFContainer;

class CEKOPFParser : public CEKXMLParser {
public:
    int StartElement(const char16_t* name, const char16_t** attributes) override;
    int EndElement(const char16_t* name) override;
    int CharacterData(const char16_t* text, int length) override;

    // 0 success; 7206 bad arguments; 7209 the item does not open; 7213 the XML
    // reader failed; 7219 no spine element.
    int32_t ReadPackage(EKBookModel* book, COCFContainer* container, const char16_t* opfPath);

private:
    void Reset();
    void ScanNamespaces(const char16_t** attributes);
    void StartManifestItem(const char16_t** attributes);
    void StartSpineItem(const char16_t** attributes);
    void StartSpine(const char16_t** attributes);
    void StartGuideReference(const char16_t** attributes);
    void StartMetadataElement(const char16_t* name, const char16_t** attributes);
    void CheckCoverId(const CWideString& id, struct ManifestItem* item);

    EKStateStack m_states;
    CWideString m_opfPath;
    CWideString m_coverId;
    EKBookModel* m_book = nullptr;
    int m_kind = 0;            // metadata kind of the open element, 0 for none
    bool m_joinPending = false;  // the open element repeats a kind that has text
    CWideString m_prefixes[3];   // package, Dublin Core, bare web scheme
    bool m_spineSeen = false;
};
