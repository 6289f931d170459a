// The story part feed: paragraphs taken out of the model while the part is
// read, in story order.
#include "parts/StoryPartFeed.h"

#include <string_view>

#include "model/QuirStructure.h"
#include "schema/SchemaSaxHandler.h"

// Events pass through to the grammar's handler, and its depth before and after each element call
// shows whether an element was really opened or closed. A stack of frames mirrors the open
// sections. When a paragraph ends, its object is taken off the section's list and goes to the sink
// or waits in the frame; when a section ends, what waits in its frame moves to the enclosing
// frame, or to the sink from the outermost one.
struct CQuirStoryPartFeed::SectionFrame {
    int32_t depth;
    bool topLevel;
    std::vector<std::unique_ptr<CQuirParagraph>> own;
    std::vector<std::unique_ptr<CQuirParagraph>> nested;
};

CQuirStoryPartFeed::CQuirStoryPartFeed(CQuirSchemaSaxHandler& handler, Sink sink)
    : m_handler(handler), m_sink(std::move(sink))
{
}

CQuirStoryPartFeed::~CQuirStoryPartFeed() = default;

int32_t CQuirStoryPartFeed::StartDocument() { return m_handler.StartDocument(); }

int32_t CQuirStoryPartFeed::Attribute(const char16_t* name, const SaxValue* value)
{
    return m_handler.Attribute(name, value);
}

int32_t CQuirStoryPartFeed::Characters(const SaxValue* value) { return m_handler.Characters(value); }

int32_t CQuirStoryPartFeed::EndDocument() { return m_handler.EndDocument(); }

int32_t CQuirStoryPartFeed::StartElement(const char16_t* name)
{
    const int32_t depth = m_handler.GetDepth();
    const int32_t result = m_handler.StartElement(name);
    const std::u16string_view element(name ? name : u"");
    // An empty stack before the push marks a top-level section, so a frame that is not top-level
    // has a parent below it.
    if (m_handler.GetDepth() > depth && (element == u"Section" || element == u"SubSection"))
        m_sections.push_back(SectionFrame{m_handler.GetDepth(), m_sections.empty(), {}, {}});
    return result;
}

int32_t CQuirStoryPartFeed::EndElement(const char16_t* name)
{
    const int32_t depth = m_handler.GetDepth();
    // A paragraph's parent is the innermost open section (its object the
    // next open one out).
    CQuirSection* section = nullptr;
    size_t held = 0;
    if (name && std::u16string_view(name) == u"Paragraph" && !m_sections.empty() &&
        m_sections.back().depth == depth - 1) {
        section = static_cast<CQuirSection*>(m_handler.GetOpenObject(1));
        // Compared after the call: only a list that has grown holds a new paragraph to take.
        held = section ? section->Paragraph.size() : 0;
    }
    const int32_t result = m_handler.EndElement(name);
    if (section && m_handler.GetDepth() < depth && section->Paragraph.size() > held) {
        std::unique_ptr<CQuirParagraph> paragraph = std::move(section->Paragraph.back());
        section->Paragraph.pop_back();
        if (m_sections.back().topLevel)
            m_sink(std::move(paragraph));
        else
            m_sections.back().own.push_back(std::move(paragraph));
    } else if (!m_sections.empty() && m_sections.back().depth == depth && m_handler.GetDepth() < depth) {
        // Popped first, so that back() is then the parent's frame. For a section with P1, a
        // subsection (P2, a deeper one with P3, then P4) and P5, the sink gets P1, P5, P2, P4, P3.
        SectionFrame closed = std::move(m_sections.back());
        m_sections.pop_back();
        if (closed.topLevel) {
            for (auto& paragraph : closed.nested)
                m_sink(std::move(paragraph));
        } else {
            auto& into = m_sections.back().nested;
            for (auto* list : {&closed.own, &closed.nested})
                for (auto& paragraph : *list)
                    into.push_back(std::move(paragraph));
        }
    }
    return result;
}
