/*
 * Builds a new PDF file from the pages of one document, optionally mixed with pages of a second.
 * Each public operation checks its arguments, begins the file, copies pages one by one in their
 * new order and finishes with page tree, names, form fields, catalog and trailer. Number maps
 * carry over from page to page, so an object shared by several pages is written once. An object
 * serves a single operation.
 */
#pragma once
// CHULModifyDoc: the modify document behind IHULModifyDoc.
#include <memory>

#include "hul/PdfWriterDocs.h"
#include "writer/DocumentStructure.h"

// An angle modulo 360 (-90 is 270) into out; false unless a multiple of 90.
bool PdfNormaliseAngle(int32_t angle, int32_t* out);
// Adds angle to the dictionary's Rotate (no entry when the sum is 0).
void PdfRotatePageDict(const CHULObjectHandle& page, int32_t angle);

class CHULModifyDoc : public IHULModifyDoc {
public:
    CHULModifyDoc(CDLDoc* source, IHULCBFileOP* output);

    void* GetInterface(int32_t kind) override;
    bool KeepPages(const PageRange* ranges, int32_t count, int32_t angle, HULModifyCallback callback,
                   int32_t userData) override;
    bool RemovePages(int32_t first, int32_t last, HULModifyCallback callback, int32_t userData) override;
    bool InsertPages(CDLDoc* second, int32_t at, int32_t angle, bool after, HULModifyCallback callback,
                     int32_t userData) override;
    bool ReplacePages(CDLDoc* second, int32_t first, int32_t last, int32_t from, int32_t angle,
                      HULModifyCallback callback, int32_t userData) override;
    bool RotatePages(int32_t first, int32_t last, int32_t angle, HULModifyCallback callback,
                     int32_t userData) override;
    bool SaveCopy(HULModifyCallback callback, int32_t userData) override;
    bool SubstitutePages(CDLDoc* second, const PageSubstitution* table, int32_t count, HULModifyCallback callback,
                         int32_t userData) override;

private:
    bool Begin();
    bool CopyPage(CDLDoc* document, CPdfNumberMap* map, int32_t number, int32_t angle);
    bool Finish(CDLDoc* second, bool names, bool secondFields);
    int32_t SourcePages() const;
    static void Step(HULModifyCallback callback, int32_t userData, int32_t step, int32_t total);

    CDLDoc* m_source;
    // Must stay declared before m_structure and m_copier, which are constructed with its address.
    CPdfObjectWriter m_writer;
    CPdfDocumentStructure m_structure;
    CPdfPageCopier m_copier;
    std::unique_ptr<CPdfNumberMap> m_sourceMap;
    std::unique_ptr<CPdfNumberMap> m_secondMap;
    // Shared by both maps; 0 until the first reference that has no mapping.
    int32_t m_missNumber = 0;
    bool m_used = false;
};
