// The content-stream interpreter: binding a content to a parser, the run
// loop, operator dispatch and the nested runs.
#include "content/ContentStream.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "content/ContentContext.h"
#include "content/ContentReEmitter.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"
#include "content/StateMarker.h"
#include "content/TextObject.h"
#include "content/Type3Glyphs.h"
#include "hul/Document.h"
#include "hul/HULKernel.h"
#include "hul/PdfCodeConverter.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfLexer.h"
#include "hul/PdfParser.h"
#include "hul/PdfStream.h"
#include "writer/ContentBuffer.h"

namespace {

// Depth of RunNested calls on this thread, changed by NestingGuard alone. Zero tells RunContent
// that it starts a page, and RunNested refuses to go deeper at kMaxNesting.
thread_local int32_t t_nestingDepth = 0;

// The work of the thread's page run, and the limits of all page runs.
thread_local CSLWorkCount t_pageWork;
// Stays set once a limit is passed, until the next RunContent at nesting depth zero clears it, so
// nested and outer loops on the thread all stop.
thread_local bool t_pageWorkExceeded = false;
// The limits are shared by all threads while the counts are per thread. A changed limit applies
// from the next AddWork, even to a run already under way.
std::atomic<uint64_t> g_operatorLimit{CSLWorkLimits().operators};
std::atomic<uint64_t> g_pointLimit{CSLWorkLimits().points};
std::atomic<uint64_t> g_glyphLimit{CSLWorkLimits().glyphs};

// Counts a nested run for as long as it lasts.
class NestingGuard {
public:
    // Copying is deleted because a copy would lower the depth a second time without having raised
    // it.
    NestingGuard() { ++t_nestingDepth; }
    ~NestingGuard() { --t_nestingDepth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// N is deduced from the array itself, so the count follows the table when operators are added or
// removed.
template <size_t N> const CSLOperatorDef* TableOf(const CSLOperatorDef (&table)[N], int32_t* count)
{
    *count = static_cast<int32_t>(N);
    return table;
}

// An operator name of one to three bytes packed into an integer, its first
// byte lowest; 0 for other names (no table holds them).
uint32_t PackedOperatorName(const char* name)
{
    uint32_t key = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == 0)
            return key;
        // "Tj" gives 0x54 | 0x6A << 8 = 0x6A54. The zero byte ends the loop, so nothing behind a
        // short name is read. An empty name also gives 0, which Lookup treats as no operator.
        key |= uint32_t{c} << (8 * i);
    }
    return 0;
}

// A table's operators by packed name: open addressing, entry index + 1 in
// each used slot.
struct COperatorKeyIndex {
    static constexpr uint32_t kSlots = 256;
    // The product wraps at 32 bits and its top 8 bits give a slot from 0 to 255. The shift of 24
    // therefore belongs to kSlots = 256, and the two must change together.
    static uint32_t SlotOf(uint32_t key) { return (key * 0x9E3779B1u) >> 24; }
    uint32_t keys[kSlots] = {};
    // 0 marks a free slot, so a byte can number at most 255 table entries.
    uint8_t entries[kSlots] = {};
};

// The probe loops end only at a free slot or, in Lookup, at a matching key. A full index would
// keep a search for an absent name running for ever.
static_assert(COperatorKeyIndex::kSlots > 2 * 73, "the slots stay mostly free");

COperatorKeyIndex MakeOperatorKeyIndex(const CSLOperatorDef* table, int32_t count)
{
    COperatorKeyIndex index;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t key = PackedOperatorName(table[i].name);
        uint32_t slot = COperatorKeyIndex::SlotOf(key);
        // Names that hash to a taken slot move to the next free one, wrapping from 255 to 0. If a
        // table held a name twice, Lookup would meet the earlier entry first.
        while (index.entries[slot] != 0)
            slot = (slot + 1) % COperatorKeyIndex::kSlots;
        index.keys[slot] = key;
        index.entries[slot] = static_cast<uint8_t>(i + 1);
    }
    return index;
}

}  // namespace

// The static is initialised once per process, by the first interpreter made, so later constructors
// don't set the hook again. The comma expression merely gives the static a value.
CSLContentStream::CSLContentStream()
{
    // Type 3 strings run their glyph procedures through this interpreter.
    static const bool hooked = (SetType3GlyphHook(&RunType3GlyphProcedures), true);
    (void)hooked;
}

CSLContentStream::~CSLContentStream()
{
    m_content = CHULObjectHandle();
    __HULLINE::DestroyHULLineList(m_lineHead);
    m_lineHead = m_lineTail = nullptr;
    Reset();
}

void CSLContentStream::ReleaseContexts()
{
    // A shared context belongs to the caller of RunNested and is only forgotten here; deleting it
    // would free it under the caller. The font context is never borrowed, so it is deleted without
    // a test.
    if (!m_bSharedResource)
        delete m_pSLResource;
    m_pSLResource = nullptr;
    m_bSharedResource = false;
    delete m_pFontResource;
    m_pFontResource = nullptr;
}

void CSLContentStream::Reset()
{
    // The state is owned outright and deleted, whereas the marker, current object and suspended
    // text are reference counted and may still be held by display entries, so they are released.
    delete m_pState;
    m_pState = nullptr;
    if (m_pSaveGroup != nullptr)
        m_pSaveGroup->Release();
    m_pSaveGroup = nullptr;
    if (m_pCurObject != nullptr)
        m_pCurObject->Release();
    m_pCurObject = nullptr;
    if (m_pSuspendedText != nullptr)
        m_pSuspendedText->Release();
    m_pSuspendedText = nullptr;
    ReleaseContexts();
    ReleaseEntries();
    m_openMarks.clear();
    // Makes the next display run bind its document, state and contexts again, since those were
    // just freed.
    m_bPrepared = false;
}

CSLDisplayItem CSLContentStream::GetEntryAt(int32_t index) const
{
    // An index out of range gives an empty item. A valid one is returned without adding a
    // reference, so its object and state last only as long as the list's entry does.
    if (index < 0 || index >= GetEntryCount())
        return {};
    return m_displayList[static_cast<size_t>(index)];
}

int32_t CSLContentStream::NestingDepth()
{
    return t_nestingDepth;
}

void CSLContentStream::SetWorkLimits(const CSLWorkLimits& limits)
{
    g_operatorLimit.store(limits.operators);
    g_pointLimit.store(limits.points);
    g_glyphLimit.store(limits.glyphs);
}

CSLWorkLimits CSLContentStream::GetWorkLimits()
{
    CSLWorkLimits limits;
    limits.operators = g_operatorLimit.load();
    limits.points = g_pointLimit.load();
    limits.glyphs = g_glyphLimit.load();
    return limits;
}

DRAVO_EXPORT int HUL_SetPageWorkLimits(uint64_t operators, uint64_t points, uint64_t glyphs)
{
    CSLWorkLimits limits = CSLContentStream::GetWorkLimits();
    // Zero leaves a limit as it is: a call with (0, 5000, 0) changes the point limit alone.
    limits.operators = operators != 0 ? operators : limits.operators;
    limits.points = points != 0 ? points : limits.points;
    limits.glyphs = glyphs != 0 ? glyphs : limits.glyphs;
    CSLContentStream::SetWorkLimits(limits);
    return 0;
}

CSLWorkCount CSLContentStream::PageWork()
{
    return t_pageWork;
}

bool CSLContentStream::PageWorkExceeded()
{
    return t_pageWorkExceeded;
}

namespace {

// Adds work to a thread's count; false once past a limit.
bool AddWork(CSLWorkCount& work, bool& exceeded, uint64_t operators, uint64_t points, uint64_t glyphs)
{
    // The work is added before the test, and reaching a limit exactly is allowed: with a limit of
    // 100 operators the 100th passes and the 101st sets the flag. Relaxed loads are enough because
    // no other data depends on the limits.
    work.operators += operators;
    work.points += points;
    work.glyphs += glyphs;
    if (work.operators > g_operatorLimit.load(std::memory_order_relaxed) ||
        work.points > g_pointLimit.load(std::memory_order_relaxed) ||
        work.glyphs > g_glyphLimit.load(std::memory_order_relaxed))
        exceeded = true;
    return !exceeded;
}

// The thread's count and its flag. Reached through this call, their
// addresses stay in the caller's registers: the compiler would find a
// thread-local address again (a call into the dynamic loader, for a
// library) at each use.
struct CThreadWork {
    CSLWorkCount* work;
    bool* exceeded;
};

[[gnu::noinline]] CThreadWork ThreadWork()
{
    // The pointers refer to the calling thread's variables, so they must not be handed to another
    // thread.
    return {&t_pageWork, &t_pageWorkExceeded};
}

}  // namespace

bool CSLContentStream::CountWork(uint64_t operators, uint64_t points, uint64_t glyphs)
{
    return AddWork(t_pageWork, t_pageWorkExceeded, operators, points, glyphs);
}

const CSLOperatorDef* CSLContentStream::Table(int32_t mode, int32_t* count)
{
    // Modes without a case, RUN_DISPLAY among them, get the full table. Lookup has a matching
    // switch, and a mode given its own table here needs an index there too.
    switch (mode) {
    case RUN_TEXT_CAPTURE:
        return TableOf(s_opTableMode1, count);
    case RUN_TEXT_RUNS:
        return TableOf(s_opTableMode2, count);
    case RUN_GRAPHIC_OPS:
        return TableOf(s_opTableMode3, count);
    case RUN_DATA_OBJECTS:
        return TableOf(s_opTableMode4, count);
    case RUN_FONT_PRELOAD:
        return TableOf(s_opTableMode6, count);
    case RUN_REEMIT:
        return TableOf(s_opTableMode7, count);
    default:
        return TableOf(s_opTableAll, count);
    }
}

const CSLOperatorDef* CSLContentStream::Lookup(const char* name, int32_t mode)
{
    if (name == nullptr)
        return nullptr;
    const uint32_t key = PackedOperatorName(name);
    if (key == 0)
        return nullptr;
    // The index of each table, made once.
    static const auto indexes = [] {
        std::array<COperatorKeyIndex, 7> made;
        // The order is tied to the values of "which" below: modes[4] is RUN_DATA_OBJECTS, so that
        // mode must select 4. A mismatch would pair one table's index with another table's
        // entries.
        const int32_t modes[7] = {RUN_DISPLAY, RUN_TEXT_CAPTURE, RUN_TEXT_RUNS, RUN_GRAPHIC_OPS,
                                  RUN_DATA_OBJECTS, RUN_FONT_PRELOAD, RUN_REEMIT};
        for (size_t i = 0; i < made.size(); ++i) {
            int32_t count = 0;
            const CSLOperatorDef* table = Table(modes[i], &count);
            made[i] = MakeOperatorKeyIndex(table, count);
        }
        return made;
    }();
    size_t which = 0;
    switch (mode) {
    case RUN_TEXT_CAPTURE: which = 1; break;
    case RUN_TEXT_RUNS: which = 2; break;
    case RUN_GRAPHIC_OPS: which = 3; break;
    case RUN_DATA_OBJECTS: which = 4; break;
    case RUN_FONT_PRELOAD: which = 5; break;
    case RUN_REEMIT: which = 6; break;
    default: break;
    }
    int32_t count = 0;
    const CSLOperatorDef* table = Table(mode, &count);
    const COperatorKeyIndex& index = indexes[which];
    // Follows the same probe order as MakeOperatorKeyIndex. Entries are never removed, so the
    // first free slot proves that the name isn't in the table.
    for (uint32_t slot = COperatorKeyIndex::SlotOf(key);; slot = (slot + 1) % COperatorKeyIndex::kSlots) {
        const uint8_t entry = index.entries[slot];
        if (entry == 0)
            return nullptr;
        if (index.keys[slot] == key)
            return &table[entry - 1];
    }
}

bool CSLContentStream::CheckOperand(const CHULObjectHandle& operand, int32_t kind)
{
    // Types are matched without conversion: a real is refused where an integer is asked for, while
    // OPND_NUMBER takes both. An unknown kind refuses the operand, and Dispatch then skips the
    // handler.
    const int32_t type = operand.GetType();
    switch (kind) {
    case OPND_BOOLEAN:
        return type == PDFOBJ_BOOLEAN;
    case OPND_INTEGER:
        return type == PDFOBJ_INTEGER;
    case OPND_NUMBER:
        return type == PDFOBJ_INTEGER || type == PDFOBJ_REAL;
    case OPND_STRING:
        return type == PDFOBJ_STRING;
    case OPND_NAME:
        return type == PDFOBJ_NAME;
    case OPND_ARRAY:
        return type == PDFOBJ_ARRAY;
    case OPND_NAME_OR_DICT:
        return type == PDFOBJ_NAME || type == PDFOBJ_DICTIONARY;
    case OPND_NUMBER_OR_NAME:
        return type == PDFOBJ_INTEGER || type == PDFOBJ_REAL || type == PDFOBJ_NAME;
    default:
        return false;
    }
}

bool CSLContentStream::RunContent(CDLDoc* doc, const CHULObjectHandle& content, const CHULObjectHandle& resources,
                                  const CSLState& base, int32_t mode, ISLGroupSink* groups)
{
    if (doc == nullptr)
        return false;
    // A page run (not one inside another's drawing) starts the count.
    if (t_nestingDepth == 0) {
        // A RunContent made while a nested run is active keeps adding to the page's count, so
        // inner content can't renew the page's allowance.
        t_pageWork = CSLWorkCount();
        t_pageWorkExceeded = false;
    }
    m_formWork.clear();
    __HULLINE::DestroyHULLineList(m_lineHead);
    m_lineHead = m_lineTail = nullptr;
    m_runOrigin = 0;
    const bool display = mode != 1 && mode != 2 && mode != 3 && mode != 4 && mode != 6 && mode != 7;
    // Once prepared, a further display run keeps the document, state and contexts already bound.
    // The other modes bind again on each call.
    if (!(m_bPrepared && display)) {
        if (mode != 1 && mode != 2 && mode != 3 && mode != 6 && mode != 7)
            m_bPrepared = true;
        m_pDoc = doc;
        // A content already held stays bound, and the argument is taken only when there is none.
        if (m_content.IsNone())
            m_content = content;
        // Without a sink, EmitObject drops the objects of a page-level run, so modes other than
        // RUN_DISPLAY collect no display entries from the page itself.
        m_pGroups = mode == RUN_DISPLAY ? groups : nullptr;
        // The state is cloned from the base once and then kept until Reset, so the caller's base
        // is not altered by the run.
        if (m_pState == nullptr) {
            m_pState = base.Clone();
            if (m_pState == nullptr)
                return false;
            m_pState->SetCTMFromBaseMatrix();
        }
        if (m_pSaveGroup == nullptr) {
            m_pSaveGroup = new CPdfStateMarker;
            m_pSaveGroup->AddRef();
        }
        ReleaseContexts();
        CPdfDocObjectCache* cache = doc->GetObjectCache();
        // Modes 1 and 6 work with the font context alone. UseDeviceGray looks its colour space up
        // in the general context, hence the same condition below.
        if (mode != 1 && mode != 6)
            m_pSLResource = new CPdfContentContext(doc, resources, nullptr, cache, 0);
        if (!display)
            m_pFontResource = new CPdfContentContext(doc, resources, nullptr, cache, 1);
        if (mode != 1 && mode != 6)
            UseDeviceGray();
    }
    m_textCarry = CSLTextCarry();  // each page run starts at 100 % and no rise
    const bool result = Run(mode);
    if (m_pState != nullptr)
        m_pState->ResetTextValues(false, false);
    // Run also returns true when the loop stopped at a work limit, so the flag is tested here to
    // report an incomplete page as failed.
    return result && !t_pageWorkExceeded;
}

void CSLContentStream::RunNested(ISLGroupSink* groups, CDLDoc* doc, const CHULObjectHandle& content,
                                 const CSLState* callerState, void*, CPdfContentContext* callerContext, int32_t mode)
{
    if (doc == nullptr || content.IsNone())
        return;
    // A content that draws itself, directly or through others, stops here.
    if (t_nestingDepth >= kMaxNesting)
        return;
    // Made after the depth test, so a refused run is not counted, and undone on every way out of
    // the function.
    NestingGuard guard;
    // A non-zero origin lets EmitObject keep objects without a sink and keeps RunLoop from
    // flushing them as page content. They stay in the display list for the caller.
    m_runOrigin = 1;
    m_pDoc = doc;
    m_content = content;
    m_pGroups = groups;
    CPdfDocObjectCache* cache = callerContext != nullptr ? callerContext->GetCache() : doc->GetObjectCache();
    CHULObjectHandle dict = content.GetType() == PDFOBJ_STREAM ? content.GetStreamDict() : CHULObjectHandle();
    CHULObjectHandle resources =
        dict.GetType() == PDFOBJ_DICTIONARY ? dict.DictGetResolvedByName("Resources") : CHULObjectHandle();
    // callerContext and callerState must not be this interpreter's own, since its contexts and its
    // state are freed before the caller's are used.
    ReleaseContexts();
    if (resources.GetType() == PDFOBJ_DICTIONARY) {
        m_pSLResource = new CPdfContentContext(doc, resources, callerContext, cache, 0);
        m_pFontResource = new CPdfContentContext(doc, resources, callerContext, cache, 1);
    } else {
        // Origin 2 marks a stream whose dictionary has no Resources of its own. It resolves names
        // through the caller's context, which is borrowed, and if that is null too the content
        // isn't run.
        if (dict.GetType() == PDFOBJ_DICTIONARY)
            m_runOrigin = 2;
        m_bSharedResource = true;
        m_pSLResource = callerContext;
    }
    delete m_pState;
    m_pState = nullptr;
    if (callerState != nullptr) {
        // The nested content works on a copy, so its changes of state don't reach the caller.
        m_pState = callerState->Clone();
        if (m_pState != nullptr)
            m_pState->ResetTextValues(false, false);
    } else {
        m_pState = new CSLState;
        UseDeviceGray();
    }
    if (m_pState != nullptr && m_pSLResource != nullptr)
        Run(mode);
}

// Fill and stroke in the general context's DeviceGray.
void CSLContentStream::UseDeviceGray()
{
    if (m_pSLResource == nullptr || m_pState == nullptr)
        return;
    CPdfColorSpace* gray = m_pSLResource->GetColorSpaceByName("DeviceGray");
    m_pState->SetFillColorSpace(gray);
    m_pState->SetStrokeColorSpace(gray);
    if (gray != nullptr)
        gray->Release();
}

bool CSLContentStream::Run(int32_t mode)
{
    if (m_content.IsNone() || m_pDoc == nullptr)
        return false;
    CPdfNameTable* names = m_pDoc->GetNameTable();
    CPDFLexer* lexer = nullptr;
    if (m_content.GetType() == PDFOBJ_ARRAY) {
        // One element that isn't a stream rejects the whole array before anything is parsed.
        for (int32_t i = m_content.ArrayGetCount() - 1; i >= 0; --i)
            if (m_content.ArrayGetAt(i).GetType() != PDFOBJ_STREAM)
                return false;
        lexer = new CPDFLexer(m_content, names);
    } else if (m_content.GetType() == PDFOBJ_STREAM) {
        CPdfStreamRef data(m_content.GetStream(), false);
        if (!data)
            return false;
        // A stream in memory is shared: another reader may have moved it.
        data->Rewind();
        lexer = new CPDFLexer(data.Get(), names);
    } else {
        return false;
    }
    lexer->AddRef();
    m_pParser = new CPDFParser(m_pDoc->GetXRef(), lexer);
    // Drops this function's reference. The parser reads through the lexer for the whole run, so it
    // has to hold one of its own.
    lexer->Release();
    m_untrackedMarks = 0;
    m_runMode = mode;
    // Marked sections that are not tracked end with the run that opened them; tracked ones carry
    // over into this run.
    std::erase_if(m_openMarks, [](const CSLMarkedSection& section) { return !section.tracked; });
    RunLoop(mode);
    // The kept device spaces end with the run: the document that holds them
    // may close before this interpreter ends.
    ReleaseDeviceSpaces();
    delete m_pParser;
    m_pParser = nullptr;
    return true;
}

void CSLContentStream::RunLoop(int32_t mode)
{
    CHULObjectHandle operands[kMaxOperands];
    int32_t count = 0;
    CHULObjectHandle object;
    // The thread's count and its flag, looked up once: the loop reads the
    // flag at every value it parses. Nested runs on this thread count into
    // the same ones.
    const CThreadWork thread = ThreadWork();
    CSLWorkCount& work = *thread.work;
    bool& exceeded = *thread.exceeded;
    m_pParser->GetObject(&object, nullptr, false, 0, 0);
    // The flag is tested for every value because a handler or a nested run may set it through
    // CountWork, and this loop must then stop as well.
    while (!object.IsNone() && object.GetType() != PDFOBJ_ENDOFINPUT && !exceeded) {
        if (object.GetType() == PDFOBJ_OPERATOR || object.GetType() == PDFOBJ_MARKER) {
            if (!AddWork(work, exceeded, 1, 0, 0))
                break;
            Dispatch(object, operands, count, mode);
            // Operands belong to a single operator, so they are dropped even when Dispatch didn't
            // run a handler.
            for (int32_t i = 0; i < count; ++i)
                operands[i] = CHULObjectHandle();
            count = 0;
        } else if (count < kMaxOperands) {
            // Once the array is full, modes other than a rewrite ignore further values and keep
            // the first kMaxOperands.
            operands[count++] = object;
        } else if (mode == RUN_REEMIT && m_pReEmitter != nullptr) {
            // A rewrite keeps every operand: the oldest goes out ahead.
            std::string text;
            PdfWriteValueText(operands[0], &text);
            m_pReEmitter->Write(text.data(), text.size());
            // The rest move down one place and the new value takes the last, so count stays at
            // kMaxOperands and the output keeps the order of the input.
            std::move(operands + 1, operands + kMaxOperands, operands);
            operands[kMaxOperands - 1] = object;
        }
        object = CHULObjectHandle();
        m_pParser->GetObject(&object, nullptr, false, 0, 0);
    }
    // A path left unpainted at the end is dropped.
    if (m_pCurObject != nullptr) {
        m_pCurObject->Release();
        m_pCurObject = nullptr;
    }
    if (m_pSuspendedText != nullptr) {
        m_pSuspendedText->Release();
        m_pSuspendedText = nullptr;
    }
    FreeLines();
    if (mode == RUN_DISPLAY && m_pSaveGroup != nullptr) {
        // Saves still open at the end are balanced by emitting the shared marker once for each.
        // This comes before FlushGroup so that the closing entries join the page's group.
        const int32_t open = m_pSaveGroup->CloseSteps();
        for (int32_t i = 0; i < open; ++i)
            EmitObject(m_pSaveGroup, nullptr);
    }
    if (m_pGroups != nullptr && m_runOrigin == 0)
        FlushGroup("PageContent");
}

void CSLContentStream::ReleaseEntries()
{
    for (CSLDisplayItem& item : m_displayList) {
        item.object->Release();
        delete item.state;
    }
    m_displayList.clear();
}

void CSLContentStream::FlushGroup(const char* name)
{
    if (m_pGroups == nullptr)
        return;
    // The sink must take over the states, which are not deleted here, and add its own reference to
    // each object it keeps, because the list's references are released next.
    m_pGroups->AddGroup(name, m_displayList);
    for (CSLDisplayItem& item : m_displayList)
        item.object->Release();
    m_displayList.clear();
}

void CSLContentStream::Dispatch(const CHULObjectHandle& op, CHULObjectHandle* operands, int32_t count, int32_t mode)
{
    // A rewrite run writes every operator as it was read, except the text
    // operators its handlers write anew; those too when their handler
    // cannot run.
    const bool reEmit = mode == RUN_REEMIT && m_pReEmitter != nullptr;
    const char* name = op.GetOperator();
    const bool rewritten =
        reEmit && (std::strcmp(name, "Tj") == 0 || std::strcmp(name, "TJ") == 0 || std::strcmp(name, "Tf") == 0);
    if (reEmit && !rewritten)
        m_pReEmitter->PassThrough(op, operands, count);
    // Unknown operators, and operators with operands of the wrong count or
    // kind, are passed over with their operands.
    const CSLOperatorDef* def = Lookup(name, mode);
    // A count of zero or more must match exactly, while a negative one is a maximum: 2 takes
    // exactly two operands, -4 takes none to four.
    bool runs = def != nullptr && def->handler != nullptr &&
                (def->argCount >= 0 ? count == def->argCount : count <= -def->argCount);
    for (int32_t i = 0; runs && i < count; ++i)
        runs = CheckOperand(operands[i], def->argKinds[i]);
    // In a rewrite, an operator outside the three text ones has already been written and its
    // handler still runs. Tj, TJ and Tf are passed through only if their handler did not run, so
    // they aren't written twice.
    if (runs)
        (this->*(def->handler))(operands, count);
    else if (rewritten)
        m_pReEmitter->PassThrough(op, operands, count);
}

void CSLContentStream::EmitObject(CSLGraphicObject* object, CSLState* stateCopy)
{
    // This method owns stateCopy from the call on, so it is deleted when the object is not kept.
    if (object == nullptr || (m_runOrigin == 0 && m_pGroups == nullptr)) {
        delete stateCopy;
        return;
    }
    // The reference belongs to the list entry and is given back by ReleaseEntries or FlushGroup.
    // It lets one object, such as the save marker, stand in the list several times.
    object->AddRef();
    m_displayList.push_back({object, stateCopy, m_runOrigin == 0 ? 1 : 2});
}
