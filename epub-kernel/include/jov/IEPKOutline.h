#pragma once
// The book's outline (IJOVBook::GetOutline): a tree of entries from the NCX or,
// without one, from the guide. Owned by the book; titles and fragments point
// into the book's records, so nothing here outlives the book.
// Walk a level as FirstChild(), then NextChild(previous) until null; each step
// takes constant time.
#include "jov/JOVRecords.h"

class IEPKOutlineElem {
public:
    virtual const char16_t* GetTitle() = 0;
    // Whether pagination has filled the target's page and position.
    virtual bool IsResolved() = 0;
    virtual EKLinkTarget* GetTarget() = 0;
    virtual IEPKOutlineElem* FirstChild() = 0;
    // The entry after `element` in this level; null after the last or for an
    // element of another level.
    virtual IEPKOutlineElem* NextChild(IEPKOutlineElem* element) = 0;
    virtual ~IEPKOutlineElem() = default;
};

class IEPKOutline {
public:
    virtual IEPKOutlineElem* FirstChild() = 0;
    virtual IEPKOutlineElem* NextChild(IEPKOutlineElem* element) = 0;
    virtual ~IEPKOutline() = default;
};
