#pragma once
// CDLPageImageEnum: the images a page's content draws, in drawing order, each
// with its placement. The enumerator holds the page (not owned: the page must
// outlive it) and walks the page's content object (CDLPage::GetContent, made
// on first use); every step answers false when the page's content cannot be
// read. Not locked: one thread uses one enumerator.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/PdfDisplayList.h"

class CDLPage;
class CSLState;

class CDLPageImageEnum {
public:
    // Interface ids QueryInterface answers.
    static constexpr int32_t kInterfaceBase = 0;
    static constexpr int32_t kInterfaceImageEnum = 5;

    explicit CDLPageImageEnum(CDLPage* page);
    virtual ~CDLPageImageEnum();
    CDLPageImageEnum(const CDLPageImageEnum&) = delete;
    CDLPageImageEnum& operator=(const CDLPageImageEnum&) = delete;

    virtual void* QueryInterface(int32_t id);
    virtual bool First();
    virtual bool Next();
    // The current image's record (the image object as its data, its box and
    // CTM); the record is left as it was when there is none.
    virtual bool GetCurrent(PdfImageRecord* record);

private:
    CPdfDisplayList* Content();

    CDLPage* m_page;
};

// The page interface's image enumerator of a page (CDLPage::NewImageEnum);
// the caller deletes it.
CDLPageImageEnum* NewPageImageEnum(CDLPage* page);
