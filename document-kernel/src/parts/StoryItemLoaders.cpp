// The page loader and the background loader of a reflow story, and the
// parse that feeds the background loader paragraph by paragraph.
#include "parts/StoryItemLoaders.h"

#include <climits>
#include <new>

#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/PageAccessScope.h"
#include "parts/ReflowPageProducer.h"
#include "parts/StructureItems.h"
#include "parts/StoryPartFeed.h"
#include "parts/StructureParts.h"
#include "reflow/StoryBlockLoader.h"
#include "schema/Diagnostics.h"
#include "schema/SchemaItems.h"
#include "schema/SchemaSaxHandler.h"
#include "zem/ZemResult.h"

// ---- Page loader ----

CQuirPageItemLoader::CQuirPageItemLoader(CQuirStyleTable* styles) : m_styles(styles) {}

CQuirPageItemLoader::~CQuirPageItemLoader() = default;

// A repeated call replaces the collector, and with it the items collected so far, unlike the
// background loader, which refuses a second start.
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

// Items already collected need no scope: with 3 collected, index 2 succeeds at once, while index 3
// needs a scope and a producer that still has something to read.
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

// INT32_MAX lies beyond any count, so the producer is driven until it runs out. Missing that index
// is then no error: once the producer is finished the result is ZEM_OK, also on a repeated call.
// Other failures are passed on.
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

// Reads the part as a stream on the loader thread. Each finished paragraph becomes a unit, has its
// items loaded and goes to the loader before the next one is handled. False when the context, the
// root element or the package is missing, the read fails or memory runs out.
bool ParseStoryPart(CQuirDocument* document, const CWideString& path, CQuirStyleTable* styles,
                    CQuirStoryBlockLoader& loader)
{
    CQuirFileContext* context = document->GetFileContext();
    CQuirDiagnostics* diagnostics = context ? context->GetDiagnostics() : nullptr;
    CQuirSchemaElement* root = context ? StoryPartRoot(context->GetVersion(), context->GetSubset()) : nullptr;
    if (!root || !context->GetPackage())
        return false;
    if (diagnostics)
        diagnostics->SetCurrentPath(path.GetText());
    bool stopped = false;
    try {
        // The paragraphs' items are loaded here, on the loader thread; a
        // loader that must stop ends the read.
        CQuirPageAccessScope scope(document);
        CQuirStory story;
        CQuirSchemaSaxHandler handler(root, &story, diagnostics);
        CQuirStoryPartFeed feed(handler, [&](std::unique_ptr<CQuirParagraph> paragraph) {
            auto unit = std::make_unique<CQuirParagraphUnit>(std::move(paragraph), styles);
            unit->LoadItems(&scope, 0);
            if (!loader.AddBlock(std::move(unit))) {
                // AddBlock refuses a block when the loader must stop. Returning would let the read
                // go on, so the exception breaks it off, and the flag set before it marks the end
                // as intended.
                stopped = true;
                throw CQuirReadAbort("stopped");
            }
        });
        const int32_t result = context->OpenPartStream(context->GetKeyInfo(), path.GetText(), &feed, nullptr);
        // A read that was stopped on purpose counts as success, whatever code the broken-off
        // stream returned.
        return result == 0 || stopped;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

// The path is copied into the callable, but the styles are held by pointer only and must outlive
// the parse.
CQuirBackgroundItemLoader::CQuirBackgroundItemLoader(const CWideString& path, CQuirStyleTable* styles)
    : m_parse([path, styles](CQuirDocument* document, CQuirStoryBlockLoader& loader) {
          return ParseStoryPart(document, path, styles, loader);
      })
{
}

CQuirBackgroundItemLoader::CQuirBackgroundItemLoader(Parse parse) : m_parse(std::move(parse)) {}

CQuirBackgroundItemLoader::~CQuirBackgroundItemLoader() { m_loader.reset(); }

// The loader stays set after the first call, even when its thread or parse failed, so each object
// can be started only once.
int32_t CQuirBackgroundItemLoader::Start(CQuirDocument* document)
{
    if (!document || m_loader || !m_parse)
        return ZEM_E_INVALID_ARG;
    m_loader.reset(new (std::nothrow) CQuirStoryBlockLoader());
    if (!m_loader)
        return ZEM_E_FAIL;
    // The thread works on its own copy of the parse function, but on the caller's document, which
    // must stay alive until the loader has stopped.
    return m_loader->Start([document, parse = m_parse](CQuirStoryBlockLoader& loader) {
        return parse(document, loader);
    });
}

// A loader that was never started counts as done here, whereas the page loader reports false until
// its collector has finished.
bool CQuirBackgroundItemLoader::IsDone() const { return !m_loader || m_loader->IsFinished(); }

// The caller's scope is not used, since the parse opens its own on the loader thread; the request
// only goes to the block loader.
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
