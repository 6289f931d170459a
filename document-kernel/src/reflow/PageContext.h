#pragma once
// CQuirPageContext: what one XHTML writing pass reaches of its document: the
// document unit, pages by object ID (fetched once, released with the
// context) and resources by ID, the page's containers searched first.
#include <cstdint>

#include "parts/PageAccessScope.h"

class CQuirDocument;
class CQuirPage;
class CQuirResourceObject;

class CQuirPageContext {
public:
    explicit CQuirPageContext(CQuirDocument* document) : m_document(document), m_scope(document) {}

    CQuirDocument* GetDocument() const { return m_document; }
    // Null for an ID that names no page or a page that cannot load.
    CQuirPage* FindPage(int32_t pageId);
    // Millimetres per document unit; 0.1 without a document.
    double GetDocumentUnit() const;
    // The page's resources, then the document's; null when absent.
    CQuirResourceObject* FindResource(CQuirPage* page, int32_t id) const;

private:
    CQuirDocument* m_document;
    CQuirPageAccessScope m_scope;
};
