/*
 * Walks one part's parse events down a grammar. An accepted start tag pushes a frame with its
 * descriptor, object and occurrence bits; attributes and text go to the top frame; the end tag
 * checks what is required, runs the end hook and commits the object to the frame below. A result
 * of 1 refuses one element, while a thrown CQuirReadAbort ends the parse. Finish may run inside a
 * hook and empty the stack, so m_stopped is tested again after hooks.
 */
#include "schema/SchemaSaxHandler.h"

#include "schema/Diagnostics.h"

namespace {

constexpr const char* kInvalidFormat = "Invalid XML format. Parsing can't be continued.";
constexpr const char* kRootFailed = "Failed to parse root element.";

bool IsBlank(const SaxValue* value)
{
    if (value->kind != SAX_VALUE_TEXT)
        return false;
    for (const char16_t* p = value->text; p && *p; ++p)
        if (*p != u' ' && *p != u'\t' && *p != u'\n' && *p != u'\r')
            return false;
    return true;
}

}  // namespace

CQuirSchemaSaxHandler::CQuirSchemaSaxHandler(CQuirSchemaElement* rootDescriptor, void* rootObject,
                                             CQuirDiagnostics* diagnostics)
    : m_diagnostics(diagnostics), m_rootDescriptor(rootDescriptor), m_rootObject(rootObject)
{
    m_frames.reserve(32);
}

CQuirSchemaSaxHandler::~CQuirSchemaSaxHandler()
{
    // Stops at the bottom frame, whose object belongs to the caller. Working from the innermost
    // frame discards a child before its parent object.
    while (m_frames.size() > 1) {
        m_frames.back().descriptor->Discard(m_frames.back().object);
        m_frames.pop_back();
    }
}

void CQuirSchemaSaxHandler::Abort(const char* reason)
{
    throw CQuirReadAbort(reason);
}

// Does not return, because Abort throws. The event methods rely on this when they read
// m_frames.back() right after the empty-stack test.
void CQuirSchemaSaxHandler::NotWellFormed()
{
    if (m_diagnostics)
        m_diagnostics->ReportFatal(QUIR_READ_NOT_WELL_FORMED, nullptr);
    Abort(kInvalidFormat);
}

void CQuirSchemaSaxHandler::SetElementPath()
{
    if (!m_diagnostics || !m_diagnostics->IsEnabled())
        return;
    // Joins the open names from the root, for example /A/B when B is open inside A. The caller
    // decides whether the refused element is still on the stack, and so in the path.
    std::u16string path;
    for (const Frame& frame : m_frames) {
        path += u'/';
        path += frame.descriptor->GetName();
    }
    m_diagnostics->SetLastPath(path);
}

int32_t CQuirSchemaSaxHandler::StartDocument()
{
    return 0;
}

int32_t CQuirSchemaSaxHandler::StartElement(const char16_t* name)
{
    if (m_stopped)
        return 0;
    CQuirSchemaElement* descriptor;
    void* object;
    void* parentObject = nullptr;
    if (m_frames.size() >= kMaxDepth) {
        if (m_diagnostics)
            m_diagnostics->ReportFatal(QUIR_READ_TOO_DEEP, name);
        Abort(kInvalidFormat);
    }
    if (!m_frames.empty()) {
        Frame& top = m_frames.back();
        descriptor = top.descriptor->FindChild(name, top.object, top.occurred, m_diagnostics, object);
        if (!descriptor) {
            SetElementPath();
            return 1;
        }
        // Copied before push_back, which may move the frames in memory.
        parentObject = top.object;
    } else {
        descriptor = m_rootDescriptor;
        if (!descriptor || descriptor->IsAbsent() || std::u16string_view(name) != descriptor->GetName()) {
            if (m_diagnostics)
                m_diagnostics->ReportFatal(QUIR_READ_INVALID_ROOT, name);
            Abort(kInvalidFormat);
        }
        object = m_rootObject;
    }
    m_frames.push_back(Frame{descriptor, object, 0});
    int32_t result = descriptor->RunStartHook(object, parentObject, m_diagnostics);
    if (m_stopped)
        return 0;
    if (result != 0) {
        descriptor->Discard(object);
        m_frames.pop_back();
        SetElementPath();
        return 1;
    }
    return 0;
}

int32_t CQuirSchemaSaxHandler::Attribute(const char16_t* name, const SaxValue* value)
{
    if (m_stopped)
        return 0;
    if (m_frames.empty())
        NotWellFormed();
    Frame& top = m_frames.back();
    int32_t result = top.descriptor->ReadAttribute(name, value, top.object, top.occurred, m_diagnostics);
    if (result != 0)
        SetElementPath();
    return result;
}

int32_t CQuirSchemaSaxHandler::Characters(const SaxValue* value)
{
    if (m_stopped)
        return 0;
    if (m_frames.empty())
        NotWellFormed();
    Frame& top = m_frames.back();
    // Whitespace between child elements is dropped when the element takes no text; anything else
    // still reaches ReadText.
    if (!top.descriptor->AcceptsText() && IsBlank(value))
        return 0;
    int32_t result = top.descriptor->ReadText(value, top.object, m_diagnostics);
    if (result != 0)
        SetElementPath();
    return result;
}

int32_t CQuirSchemaSaxHandler::EndElement(const char16_t* name)
{
    if (m_stopped)
        return 0;
    if (m_frames.empty())
        NotWellFormed();
    // A copy, not a reference, because the end hook may call Finish and empty m_frames while this
    // element is still in use.
    Frame top = m_frames.back();
    bool isRoot = m_frames.size() == 1;
    void* parentObject = isRoot ? nullptr : m_frames[m_frames.size() - 2].object;
    int32_t result = top.descriptor->CheckRequiredAttributes(top.occurred, m_diagnostics);
    if (result == 0)
        result = top.descriptor->CheckRequiredElements(top.occurred, m_diagnostics);
    if (result == 0)
        result = top.descriptor->RunEndHook(top.object, parentObject, m_diagnostics);
    if (m_stopped)
        return 0;
    if (result != 0) {
        // The root has no parent that could go on without it, so its failure ends the parse. Its
        // frame stays on the stack, which Finish allows for.
        if (isRoot)
            Abort(kRootFailed);
        top.descriptor->Discard(top.object);
        SetElementPath();
        m_frames.pop_back();
        return 1;
    }
    if (isRoot) {
        m_frames.pop_back();
        return 0;
    }
    Frame& parent = m_frames[m_frames.size() - 2];
    result = top.descriptor->CommitChild(name, parent.object, top.object, parent.occurred, m_diagnostics);
    if (result != 0) {
        // For this result alone the handler discards the object; after other failures of
        // CommitChild it leaves the object alone.
        if (result == QUIR_READ_NOT_WELL_FORMED)
            top.descriptor->Discard(top.object);
        SetElementPath();
        m_frames.pop_back();
        return 1;
    }
    m_frames.pop_back();
    return 0;
}

int32_t CQuirSchemaSaxHandler::Finish()
{
    if (m_stopped)
        return 0;
    while (!m_frames.empty()) {
        size_t depth = m_frames.size();
        std::u16string name = m_frames.back().descriptor->GetName();
        // A failing root throws out of EndElement without popping. The abort is swallowed and the
        // frame popped below, so each turn removes at least one frame.
        try {
            EndElement(name.c_str());
        } catch (const CQuirReadAbort&) {
        }
        if (m_frames.size() == depth)
            m_frames.pop_back();
    }
    EndDocument();
    m_stopped = true;
    return 0;
}

int32_t ReadQuirPart(IXmlSaxReader& reader, IEosStream* stream, const char16_t* partPath, CQuirSchemaElement* root,
                     void* rootObject, CQuirDiagnostics* diagnostics)
{
    if (diagnostics)
        diagnostics->SetCurrentPath(partPath);
    if (!root)
        return 1;
    CQuirSchemaSaxHandler handler(root, rootObject, diagnostics);
    reader.SetHandler(&handler);
    int32_t result = reader.ParseStream(stream);
    // The handler is a local object, so the reader must let go of it before this function returns.
    reader.SetHandler(nullptr);
    if (result != 0 && diagnostics)
        diagnostics->ReportFatal(QUIR_READ_PARSE, nullptr);
    return result;
}
