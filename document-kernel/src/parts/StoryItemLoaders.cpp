// The page loader and the background loader of a reflow story, and the
// parse that feeds the background loader paragraph by paragraph.
#include "parts/StoryItemLoaders.h"

#include <climits>
#include <new>
#include <string_view>
#include <vector>

#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/PageAccessScope.h"
#include "parts/ReflowPageProducer.h"
#include "parts/StructureItems.h"
#include "parts/StructureParts.h"
#include "reflow/StoryBlockLoader.h"
#include "schema/Diagnostics.h"
#include "schema/SchemaItems.h"
#include "schema/SchemaSaxHandler.h"
#include "zem/ZemResult.h"

// ---- Page loader ----

CQuirPageItemLoader::CQuirPageItemLoader(CQuirStyleTable* styles) : m_styles(styles) {}

CQuirPageItemLoader::~CQuirPageItemLoader() = default;

int32_t CQuirPageItemLoader::Start(CQuirDocument* document)
{
    if (!document)
        return ZEM_E_INVALID_ARG;
    m_collector.reset(new (std::nothrow) CReflowPageProducer(m_styles));
    if (!m_collector)
        return ZEM_E_NO_MEMORY;
    return m_collector->Begin(document);
}

bool CQuirPageItemLoader::IsDone() const { return m_collector && m_collector->IsFinished(); }

int32_t CQuirPageItemLoader::EnsureLoaded(int32_t index, CQuirPageAccessScope* scope)
{
    if (index < 0 || !m_collector)
        return ZEM_E_FAIL;
    if (index < m_collector->Count())
        return ZEM_OK;
    if (!scope || m_collector->IsFinished())
        return ZEM_E_FAIL;
    return m_collector->ProduceUpTo(static_cast<uint32_t>(index), scope);
}

int32_t CQuirPageItemLoader::LoadAll(CQuirPageAccessScope* scope)
{
    const int32_t result = EnsureLoaded(INT32_MAX, scope);
    return result == ZEM_OK || IsDone() ? ZEM_OK : result;
}

int32_t CQuirPageItemLoader::GetCount() const { return m_collector ? m_collector->Count() : 0; }

IQuirStoryUnit* CQuirPageItemLoader::GetItem(int32_t index) const
{
    return m_collector ? m_collector->GetAt(index) : nullptr;
}

int32_t CQuirPageItemLoader::Reset() { return m_collector ? m_collector->Reset() : ZEM_E_FAIL; }

// ---- Background loader ----

namespace {

// Passes a story part's events to the grammar's handler and takes every
// paragraph out of the model as soon as it is complete, in story order: a
// section's own paragraphs before its subsections'. Paragraphs of top-level
// sections go to the loader at once; those of subsections wait until their
// top-level section ends.
class CStoryParagraphFeed final : public IXmlSaxHandler {
public:
    CStoryParagraphFeed(CQuirSchemaSaxHandler& handler, CQuirStoryBlockLoader& loader, CQuirStyleTable* styles,
                        CQuirDocument* document)
        : m_handler(handler), m_loader(loader), m_styles(styles), m_scope(document)
    {
    }

    int32_t StartDocument() override { return m_handler.StartDocument(); }
    int32_t Attribute(const char16_t* name, const SaxValue* value) override { return m_handler.Attribute(name, value); }
    int32_t Characters(const SaxValue* value) override { return m_handler.Characters(value); }
    int32_t EndDocument() override { return m_handler.EndDocument(); }

    int32_t StartElement(const char16_t* name) override
    {
        const int32_t depth = m_handler.GetDepth();
        const int32_t result = m_handler.StartElement(name);
        const std::u16string_view element(name ? name : u"");
        if (m_handler.GetDepth() > depth && (element == u"Section" || element == u"SubSection"))
            m_sections.push_back(SectionFrame{m_handler.GetDepth(), m_sections.empty(), {}, {}});
        return result;
    }

    int32_t EndElement(const char16_t* name) override
    {
        const int32_t depth = m_handler.GetDepth();
        CQuirSection* section = nullptr;
        size_t held = 0;
        if (name && std::u16string_view(name) == u"Paragraph" && !m_sections.empty() &&
            m_sections.back().depth == depth - 1) {
            section = static_cast<CQuirSection*>(m_handler.GetOpenObject(1));
            held = section ? section->Paragraph.size() : 0;
        }
        const int32_t result = m_handler.EndElement(name);
        if (section && m_handler.GetDepth() < depth && section->Paragraph.size() > held) {
            std::unique_ptr<CQuirParagraph> paragraph = std::move(section->Paragraph.back());
            section->Paragraph.pop_back();
            if (m_sections.back().topLevel)
                Emit(std::move(paragraph));
            else
                m_sections.back().own.push_back(std::move(paragraph));
        } else if (!m_sections.empty() && m_sections.back().depth == depth && m_handler.GetDepth() < depth) {
            SectionFrame closed = std::move(m_sections.back());
            m_sections.pop_back();
            if (closed.topLevel) {
                for (auto& paragraph : closed.nested)
                    Emit(std::move(paragraph));
            } else {
                auto& into = m_sections.back().nested;
                for (auto* list : {&closed.own, &closed.nested})
                    for (auto& paragraph : *list)
                        into.push_back(std::move(paragraph));
            }
        }
        return result;
    }

    bool Stopped() const { return m_stopped; }

private:
    struct SectionFrame {
        int32_t depth;
        bool topLevel;
        std::vector<std::unique_ptr<CQuirParagraph>> own;
        std::vector<std::unique_ptr<CQuirParagraph>> nested;
    };

    // The paragraph's items are loaded here, on the loader thread; a loader
    // that must stop ends the parse.
    void Emit(std::unique_ptr<CQuirParagraph> paragraph)
    {
        if (m_stopped)
            return;
        auto unit = std::make_unique<CQuirParagraphUnit>(std::move(paragraph), m_styles);
        unit->LoadItems(&m_scope, 0);
        if (!m_loader.AddBlock(std::move(unit))) {
            m_stopped = true;
            throw CQuirReadAbort("stopped");
        }
    }

    CQuirSchemaSaxHandler& m_handler;
    CQuirStoryBlockLoader& m_loader;
    CQuirStyleTable* m_styles;
    CQuirPageAccessScope m_scope;
    std::vector<SectionFrame> m_sections;
    bool m_stopped = false;
};

bool ParseStoryPart(CQuirDocument* document, const CWideString& path, CQuirStyleTable* styles,
                    CQuirStoryBlockLoader& loader)
{
    CQuirFileContext* context = document->GetFileContext();
    CQuirDiagnostics* diagnostics = context ? context->GetDiagnostics() : nullptr;
    CQuirSchemaElement* root = context ? StoryPartRoot(*context) : nullptr;
    if (!root || !context->GetPackage())
        return false;
    if (diagnostics)
        diagnostics->SetCurrentPath(path.GetText());
    try {
        CQuirStory story;
        CQuirSchemaSaxHandler handler(root, &story, diagnostics);
        CStoryParagraphFeed feed(handler, loader, styles, document);
        const int32_t result = context->OpenPartStream(context->GetKeyInfo(), path.GetText(), &feed, nullptr);
        return result == 0 || feed.Stopped();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

CQuirBackgroundItemLoader::CQuirBackgroundItemLoader(const CWideString& path, CQuirStyleTable* styles)
    : m_path(path), m_styles(styles)
{
}

CQuirBackgroundItemLoader::~CQuirBackgroundItemLoader() { m_loader.reset(); }

int32_t CQuirBackgroundItemLoader::Start(CQuirDocument* document)
{
    if (!document || m_loader)
        return ZEM_E_INVALID_ARG;
    m_loader.reset(new (std::nothrow) CQuirStoryBlockLoader());
    if (!m_loader)
        return ZEM_E_FAIL;
    const CWideString path = m_path;
    CQuirStyleTable* styles = m_styles;
    return m_loader->Start([document, path, styles](CQuirStoryBlockLoader& loader) {
        return ParseStoryPart(document, path, styles, loader);
    });
}

bool CQuirBackgroundItemLoader::IsDone() const { return !m_loader || m_loader->IsFinished(); }

int32_t CQuirBackgroundItemLoader::EnsureLoaded(int32_t index, CQuirPageAccessScope*)
{
    return m_loader ? m_loader->Request(index) : ZEM_E_FAIL;
}

int32_t CQuirBackgroundItemLoader::LoadAll(CQuirPageAccessScope*)
{
    return m_loader ? m_loader->RequestAll() : ZEM_E_FAIL;
}

int32_t CQuirBackgroundItemLoader::GetCount() const { return m_loader ? m_loader->GetBlockCount() : 0; }

IQuirStoryUnit* CQuirBackgroundItemLoader::GetItem(int32_t index) const
{
    return m_loader ? m_loader->GetBlock(index) : nullptr;
}

bool CQuirBackgroundItemLoader::Failed() const { return m_loader && m_loader->Failed(); }
