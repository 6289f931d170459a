#pragma once
// CEKOutline and CEKOutlineElem: the outline the host reads (IEPKOutline), built
// from the book's nav points or, without them, from its guide references.
// Titles and fragments are borrowed from the book's records; each element owns
// its target and its children.
#include "jov/IEPKOutline.h"

#include <memory>
#include <vector>

struct EKBookModel;

// One level of elements with a cursor, so a FirstChild/NextChild walk is linear.
class CEKOutlineLevel {
public:
    IEPKOutlineElem* First();
    IEPKOutlineElem* Next(IEPKOutlineElem* element);
    std::vector<std::unique_ptr<class CEKOutlineElem>>& Children() { return m_children; }
    void SetCursorToEnd() { m_cursor = m_children.size(); }

private:
    std::vector<std::unique_ptr<class CEKOutlineElem>> m_children;
    std::size_t m_cursor = 0;
};

class CEKOutlineElem final : public IEPKOutlineElem {
public:
    CEKOutlineElem(const char16_t* title, const EKLinkTarget& target);
    const char16_t* GetTitle() override { return m_title; }
    bool IsResolved() override { return m_resolved; }
    EKLinkTarget* GetTarget() override { return &m_target; }
    IEPKOutlineElem* FirstChild() override { return m_level.First(); }
    IEPKOutlineElem* NextChild(IEPKOutlineElem* element) override { return m_level.Next(element); }

    CEKOutlineLevel& Level() { return m_level; }
    void SetResolved() { m_resolved = true; }

private:
    CEKOutlineLevel m_level;
    const char16_t* m_title;
    bool m_resolved = false;
    EKLinkTarget m_target;
};

class CEKOutline final : public IEPKOutline {
public:
    explicit CEKOutline(EKBookModel* book) : m_book(book) {}
    IEPKOutlineElem* FirstChild() override { return m_level.First(); }
    IEPKOutlineElem* NextChild(IEPKOutlineElem* element) override { return m_level.Next(element); }

    // Fills the top level from the book's nav points, else its guide.
    void BuildOutline();
    CEKOutlineLevel& Level() { return m_level; }

private:
    EKBookModel* m_book;
    CEKOutlineLevel m_level;
};
