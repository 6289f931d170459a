#pragma once
// CQuirStoryPartFeed: passes a story part's reading events to the grammar's
// handler and takes each paragraph out of the model as soon as it is read,
// handing it to a sink in story order: a section's own paragraphs before its
// subsections'. Paragraphs of top-level sections go at once; those of
// subsections wait until their top-level section ends. A sink stops the
// read by throwing CQuirReadAbort.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "storage/SaxHandler.h"

class CQuirSchemaSaxHandler;
class CQuirParagraph;

class CQuirStoryPartFeed final : public IXmlSaxHandler {
public:
    using Sink = std::function<void(std::unique_ptr<CQuirParagraph>)>;

    CQuirStoryPartFeed(CQuirSchemaSaxHandler& handler, Sink sink);
    ~CQuirStoryPartFeed() override;
    CQuirStoryPartFeed(const CQuirStoryPartFeed&) = delete;
    CQuirStoryPartFeed& operator=(const CQuirStoryPartFeed&) = delete;

    int32_t StartDocument() override;
    int32_t Attribute(const char16_t* name, const SaxValue* value) override;
    int32_t StartElement(const char16_t* name) override;
    int32_t Characters(const SaxValue* value) override;
    int32_t EndElement(const char16_t* name) override;
    int32_t EndDocument() override;

private:
    struct SectionFrame;

    CQuirSchemaSaxHandler& m_handler;
    Sink m_sink;
    std::vector<SectionFrame> m_sections;
};
