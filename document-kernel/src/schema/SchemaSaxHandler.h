#pragma once
// CQuirSchemaSaxHandler: reads one part against its grammar. Each event is
// checked against the open element's descriptor; values go through the
// descriptors' bindings into the model objects, starting from the caller's
// root object. Problems go to the diagnostics log (which may be null).
// Fatal problems abort the parse by raising CQuirReadAbort, which the SAX
// readers turn into a failed parse.
#include <string>
#include <vector>

#include "schema/SchemaItems.h"
#include "storage/SaxHandler.h"

class CQuirSchemaSaxHandler final : public IXmlSaxHandler {
public:
    // Elements open at once; one more is fatal (1013), so that nested page
    // sets, page blocks, outline entries and sections stay bounded.
    static constexpr size_t kMaxDepth = 256;

    CQuirSchemaSaxHandler(CQuirSchemaElement* rootDescriptor, void* rootObject, CQuirDiagnostics* diagnostics);
    // Objects made for elements still open (a parse that stopped early)
    // are discarded; the root object stays the caller's.
    ~CQuirSchemaSaxHandler() override;

    int32_t StartDocument() override;
    int32_t Attribute(const char16_t* name, const SaxValue* value) override;
    int32_t StartElement(const char16_t* name) override;
    int32_t Characters(const SaxValue* value) override;
    int32_t EndElement(const char16_t* name) override;
    int32_t EndDocument() override { return 0; }
    // Closes every open element as its end tag would, innermost first, and
    // stops: later events are ignored. A second call does nothing.
    int32_t Finish();

    int32_t GetDepth() const { return static_cast<int32_t>(m_frames.size()); }
    // The object of an open element, `fromTop` levels out from the innermost;
    // null beyond the outermost.
    void* GetOpenObject(size_t fromTop) const
    {
        return fromTop < m_frames.size() ? m_frames[m_frames.size() - 1 - fromTop].object : nullptr;
    }
    bool IsStopped() const { return m_stopped; }

private:
    struct Frame {
        CQuirSchemaElement* descriptor;
        void* object;
        uint32_t occurred;
    };
    [[noreturn]] void Abort(const char* reason);
    void NotWellFormed();
    void SetElementPath();

    CQuirDiagnostics* m_diagnostics;
    std::vector<Frame> m_frames;
    bool m_stopped = false;
    CQuirSchemaElement* m_rootDescriptor;
    void* m_rootObject;
};

// Reads a part with `reader` into `rootObject` against `root`: sets the
// current part path, runs the parse, reports 1001 when it fails. 0 or the
// reader's failure code; 1 for a null root.
int32_t ReadQuirPart(IXmlSaxReader& reader, IEosStream* stream, const char16_t* partPath, CQuirSchemaElement* root,
                     void* rootObject, CQuirDiagnostics* diagnostics);
