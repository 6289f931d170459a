#pragma once
// CSLContentStream: runs one content stream (a page's Contents, a form, a
// pattern cell, a glyph procedure, an appearance) in a run mode. Each
// operator is looked up in the mode's table, its operands checked against
// the entry, and its handler called; what is not understood is skipped. The
// page owns one interpreter and runs it under its critical section; nested
// contents run in a short-lived interpreter on the same thread, at most
// kMaxNesting deep (a deeper run is refused and leaves no entries).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hul/HULDataObjs.h"
#include "hul/PdfLines.h"
#include "hul/PdfValue.h"

class CDLDoc;
class CPDFParser;
class CPdfColorSpace;
class CPdfContentContext;
class CPdfObjectGroup;
class CPdfStateMarker;
class CPdfContentResourceRef;
class CPdfContentResources;
struct PathPaintRecord;
class CSLGraphicObject;
class CSLState;
class CSLPath;
class CSLImage;
class CPdfDecodedImages;
struct CPdfDecodedImage;
class CPdfTilingPattern;
class CSLTextCollector;
class CSLTextObject;
class CPdfTextRunList;
class CSLContentReEmitter;
class CPDFFont;
class CPdfRunValueBuffer;

// What a run produces, and so which operator table it uses.
enum CSLRunMode : int32_t {
    RUN_DISPLAY = 0,
    RUN_TEXT_CAPTURE = 1,
    RUN_TEXT_RUNS = 2,
    RUN_GRAPHIC_OPS = 3,
    RUN_DATA_OBJECTS = 4,
    RUN_DISPLAY_ALT = 5,
    RUN_FONT_PRELOAD = 6,
    RUN_REEMIT = 7,
};

// Operand kinds an entry asks for.
enum CSLOperandKind : int32_t {
    OPND_BOOLEAN = 0,
    OPND_INTEGER = 1,
    OPND_NUMBER = 2,
    OPND_STRING = 3,
    OPND_NAME = 4,
    OPND_ARRAY = 5,
    OPND_NAME_OR_DICT = 6,
    OPND_NUMBER_OR_NAME = 7,
    OPND_NONE = 8,
};

class CSLContentStream;
using CSLOperatorHandler = void (CSLContentStream::*)(CHULObjectHandle* operands, int32_t count);

struct CSLOperatorDef {
    char name[4];
    int32_t argCount;  // n >= 0: exactly n; n < 0: at most -n
    int32_t argKinds[8];
    CSLOperatorHandler handler;
};

// One emitted object: a reference held, the state copy owned (or none), and
// where it came from (1 page run, 2 nested run).
struct CSLDisplayItem {
    CSLGraphicObject* object = nullptr;
    CSLState* state = nullptr;
    int32_t origin = 0;
};

// Where the entries of a drawing run are sorted: named groups of display
// items ("PageContent", the names of optional-content sections). The sink
// takes its own reference on each object and takes over each state copy.
class ISLGroupSink {
public:
    virtual ~ISLGroupSink() = default;
    virtual void AddGroup(const char* name, const std::vector<CSLDisplayItem>& items) = 0;
};

// The text values an ended text object leaves for the next BT.
struct CSLTextCarry {
    double charSpacing = 0;
    double wordSpacing = 0;
    double horizScale = 100.0;
    double leading = 0;
    int32_t renderMode = 0;
    double rise = 0;
};

// How much one page's drawing may do: operators run, path points and glyphs
// shown, over the page's content and everything it runs (forms, patterns,
// glyph procedures); in data runs a form collected once counts again at each
// further placement, as its records are used there. Past any of them the
// run ends and the page's run answers false.
struct CSLWorkLimits {
    uint64_t operators = 32u << 20;
    uint64_t points = 32u << 20;
    uint64_t glyphs = 8u << 20;
};

// What a page's drawing did so far.
struct CSLWorkCount {
    uint64_t operators = 0;
    uint64_t points = 0;
    uint64_t glyphs = 0;
};

class CSLContentStream {
public:
    static constexpr int32_t kMaxNesting = 32;
    static constexpr int32_t kMaxOperands = 8;

    CSLContentStream();
    virtual ~CSLContentStream();
    CSLContentStream(const CSLContentStream&) = delete;
    CSLContentStream& operator=(const CSLContentStream&) = delete;

    // Drops the state chain, the save marker, the contexts and the entries.
    void Reset();
    // Runs a content (a stream or an array of streams) as a page content:
    // state from base, resources from resources; false for a content that is
    // not usable. Emitted objects are kept only when groups are given.
    bool RunContent(CDLDoc* doc, const CHULObjectHandle& content, const CHULObjectHandle& resources,
                    const CSLState& base, int32_t mode, ISLGroupSink* groups);
    // Runs the content of a form, pattern cell, glyph procedure or appearance.
    void RunNested(ISLGroupSink* groups, CDLDoc* doc, const CHULObjectHandle& content,
                   const CSLState* callerState, void* holder, CPdfContentContext* callerContext, int32_t mode);

    // Hands a nested run's items to its groups as one group of the name.
    void FlushNestedGroup(const char* name) { FlushGroup(name); }
    int32_t GetEntryCount() const { return static_cast<int32_t>(m_displayList.size()); }
    CSLDisplayItem GetEntryAt(int32_t index) const;

    static const CSLOperatorDef* Lookup(const char* name, int32_t mode);
    static bool CheckOperand(const CHULObjectHandle& operand, int32_t kind);
    // The table of a mode and its length.
    static const CSLOperatorDef* Table(int32_t mode, int32_t* count);
    static int32_t NestingDepth();
    // The limits of every page run in the process (fuzz targets lower them).
    static void SetWorkLimits(const CSLWorkLimits& limits);
    static CSLWorkLimits GetWorkLimits();
    // What the thread's page run did, and whether it passed a limit (which
    // ends every run of the thread until the next page run begins).
    static CSLWorkCount PageWork();
    static bool PageWorkExceeded();
    // Counts work of the thread's page run: false once a limit is passed.
    static bool CountWork(uint64_t operators, uint64_t points, uint64_t glyphs);

    // The page graphic list the graphic and data runs record into (not owned).
    void SetGraphicList(CPdfContentResourceRef* list) { m_pGraphicList = list; }
    // The data collector of data-object runs (not owned).
    void SetContentResources(CPdfContentResources* collector) { m_pContentResources = collector; }
    CPdfContentResources* GetContentResources() const { return m_pContentResources; }
    // The text sink of capture runs (not owned).
    void SetTextCollector(CSLTextCollector* collector) { m_pTextCollector = collector; }
    CSLTextCollector* GetTextCollector() const { return m_pTextCollector; }
    // The page text list of text-run runs: a record per shown string (not owned).
    void SetTextRunList(CPdfTextRunList* list) { m_pTextRunList = list; }
    CPdfTextRunList* GetTextRunList() const { return m_pTextRunList; }
    // The current text object, or null.
    CSLTextObject* GetCurrentText() const;
    // Where a rewrite run (mode 7) writes the content (not owned).
    void SetReEmitter(CSLContentReEmitter* reEmitter) { m_pReEmitter = reEmitter; }
    CSLState* GetState() const { return m_pState; }
    CPdfContentContext* GetResourceContext() const { return m_pSLResource; }
    CPdfStateMarker* GetSaveGroup() const { return m_pSaveGroup; }
    int32_t GetClipMode() const { return m_clipMode; }
    const double* GetGlyphMetrics() const { return m_glyphMetrics; }
    int32_t GetCompatDepth() const { return m_compatDepth; }

    // Handlers, reached through the tables.
    void OP_MoveSetShowText(CHULObjectHandle* operands, int32_t count);
    void OP_MoveShowText(CHULObjectHandle* operands, int32_t count);
    void OP_FillStroke(CHULObjectHandle* operands, int32_t count);
    void OP_EOFillStroke(CHULObjectHandle* operands, int32_t count);
    void OP_MarkedContent(CHULObjectHandle* operands, int32_t count);
    void OP_BeginImage(CHULObjectHandle* operands, int32_t count);
    void OP_BeginText(CHULObjectHandle* operands, int32_t count);
    void OP_BeginCompat(CHULObjectHandle* operands, int32_t count);
    void OP_SetStrokeColorSpace(CHULObjectHandle* operands, int32_t count);
    void OP_MarkPoint(CHULObjectHandle* operands, int32_t count);
    void OP_DoXObject(CHULObjectHandle* operands, int32_t count);
    void OP_NoEffect(CHULObjectHandle* operands, int32_t count);
    void OP_EndMarkedContent(CHULObjectHandle* operands, int32_t count);
    void OP_EndText(CHULObjectHandle* operands, int32_t count);
    void OP_EndCompat(CHULObjectHandle* operands, int32_t count);
    void OP_Fill(CHULObjectHandle* operands, int32_t count);
    void OP_SetStrokeGray(CHULObjectHandle* operands, int32_t count);
    void OP_SetLineCap(CHULObjectHandle* operands, int32_t count);
    void OP_SetStrokeCMYK(CHULObjectHandle* operands, int32_t count);
    void OP_SetMiterLimit(CHULObjectHandle* operands, int32_t count);
    void OP_Restore(CHULObjectHandle* operands, int32_t count);
    void OP_SetStrokeRGB(CHULObjectHandle* operands, int32_t count);
    void OP_Stroke(CHULObjectHandle* operands, int32_t count);
    void OP_SetStrokeColor(CHULObjectHandle* operands, int32_t count);
    void OP_SetStrokeColorN(CHULObjectHandle* operands, int32_t count);
    void OP_TextNextLine(CHULObjectHandle* operands, int32_t count);
    void OP_TextMoveSet(CHULObjectHandle* operands, int32_t count);
    void OP_ShowSpaceText(CHULObjectHandle* operands, int32_t count);
    void OP_SetTextLeading(CHULObjectHandle* operands, int32_t count);
    void OP_SetCharSpacing(CHULObjectHandle* operands, int32_t count);
    void OP_TextMove(CHULObjectHandle* operands, int32_t count);
    void OP_SetFont(CHULObjectHandle* operands, int32_t count);
    void OP_ShowText(CHULObjectHandle* operands, int32_t count);
    void OP_SetTextMatrix(CHULObjectHandle* operands, int32_t count);
    void OP_SetTextRender(CHULObjectHandle* operands, int32_t count);
    void OP_SetTextRise(CHULObjectHandle* operands, int32_t count);
    void OP_SetWordSpacing(CHULObjectHandle* operands, int32_t count);
    void OP_SetHorizScaling(CHULObjectHandle* operands, int32_t count);
    void OP_Clip(CHULObjectHandle* operands, int32_t count);
    void OP_EOClip(CHULObjectHandle* operands, int32_t count);
    void OP_CloseFillStroke(CHULObjectHandle* operands, int32_t count);
    void OP_CloseEOFillStroke(CHULObjectHandle* operands, int32_t count);
    void OP_CurveTo(CHULObjectHandle* operands, int32_t count);
    void OP_ConcatMatrix(CHULObjectHandle* operands, int32_t count);
    void OP_SetFillColorSpace(CHULObjectHandle* operands, int32_t count);
    void OP_SetDash(CHULObjectHandle* operands, int32_t count);
    void OP_SetCharWidth(CHULObjectHandle* operands, int32_t count);
    void OP_SetCacheDevice(CHULObjectHandle* operands, int32_t count);
    void OP_EOFill(CHULObjectHandle* operands, int32_t count);
    void OP_SetFillGray(CHULObjectHandle* operands, int32_t count);
    void OP_SetExtGState(CHULObjectHandle* operands, int32_t count);
    void OP_ClosePath(CHULObjectHandle* operands, int32_t count);
    void OP_SetFlatness(CHULObjectHandle* operands, int32_t count);
    void OP_SetLineJoin(CHULObjectHandle* operands, int32_t count);
    void OP_SetFillCMYK(CHULObjectHandle* operands, int32_t count);
    void OP_LineTo(CHULObjectHandle* operands, int32_t count);
    void OP_MoveTo(CHULObjectHandle* operands, int32_t count);
    void OP_EndPath(CHULObjectHandle* operands, int32_t count);
    void OP_Save(CHULObjectHandle* operands, int32_t count);
    void OP_Rectangle(CHULObjectHandle* operands, int32_t count);
    void OP_SetFillRGB(CHULObjectHandle* operands, int32_t count);
    void OP_CloseStroke(CHULObjectHandle* operands, int32_t count);
    void OP_SetFillColor(CHULObjectHandle* operands, int32_t count);
    void OP_SetFillColorN(CHULObjectHandle* operands, int32_t count);
    void OP_PaintShading(CHULObjectHandle* operands, int32_t count);
    // Do and sh of the data-object runs: recorded in the data collector.
    void OP_DoXObject_Data(CHULObjectHandle* operands, int32_t count);
    void OP_PaintShading_Data(CHULObjectHandle* operands, int32_t count);
    void OP_CurveTo1(CHULObjectHandle* operands, int32_t count);
    void OP_SetLineWidth(CHULObjectHandle* operands, int32_t count);
    void OP_CurveTo2(CHULObjectHandle* operands, int32_t count);
    // Text variants of the capture, text-run and data modes: BT that keeps a
    // current text object, ET that keeps its values for the next BT and
    // drops it.
    void OP_BeginText_Mode2(CHULObjectHandle* operands, int32_t count);
    void OP_EndText_Mode1(CHULObjectHandle* operands, int32_t count);
    // Glyph layout of a shown string: to the text collector (capture runs) or
    // as one text-run record (text-run and data runs).
    void ShowTextToCollector(const uint8_t* bytes, int32_t length);
    void ShowTextRecord(const uint8_t* bytes, int32_t length);
    // Tf of the font preload: the named font is made (and cached) and let go.
    void OP_PreloadFont(CHULObjectHandle* operands, int32_t count);
    // Save and restore without the save marker (text and re-emission modes).
    void OP_SaveStateOnly(CHULObjectHandle* operands, int32_t count);
    void OP_RestoreStateOnly(CHULObjectHandle* operands, int32_t count);
    // Image XObjects of Do: the image is made, parsed and emitted with a
    // state copy (reference: the XObject's own, or empty).
    void DoImageXObject(const CHULObjectHandle& stream, const CHULObjectHandle& reference);
    // Records and emits an image object made for the current state.
    // Records and emits a parsed image; with decoded, what the record was
    // made of (image objects) for the document's decoded images.
    void DrawImageObject(CSLImage* image, std::shared_ptr<const CPdfDecodedImage>* decoded = nullptr,
                         size_t maxDecodedBytes = SIZE_MAX);
    // The document's decoded images when this run may keep and take the
    // image object's (a data run, an image by reference whose colours do
    // not depend on the resources, an unedited document), else null.
    CPdfDecodedImages* DecodedImagesFor(const CHULObjectHandle& stream, const CHULObjectHandle& reference);
    // The named XObject of Do: an image is drawn here (false), as is a name
    // that is no stream (false); true leaves a form to the caller.
    bool DoXObjectStream(const char* name);
    // The rest of an inline image after BI: a stream value over its data with
    // the dictionary as written, or none.
    // With key, the image's identity (its dictionary's text and its data as
    // written; empty past 1 MB of data).
    CHULObjectHandle ReadInlineImage(std::string* key = nullptr);
    // Whether the end of an inline image's data is found by looking for EI.
    static bool NeedEndOfInlineImageChecking(const CHULObjectHandle& dict);
    // Tf, Tj, TJ and BI of a rewrite run.
    void OP_ReEmitFont(CHULObjectHandle* operands, int32_t count);
    void OP_ReEmitShowText(CHULObjectHandle* operands, int32_t count);
    void OP_ReEmitShowArray(CHULObjectHandle* operands, int32_t count);
    void OP_ReEmitInlineImage(CHULObjectHandle* operands, int32_t count);
    // Text, image, XObject and shading work of the modes other than display,
    // not built yet: accepted and ignored.
    void OP_Pending(CHULObjectHandle* operands, int32_t count);

    static const CSLOperatorDef s_opTableAll[73];
    static const CSLOperatorDef s_opTableMode1[21];
    static const CSLOperatorDef s_opTableMode2[40];
    static const CSLOperatorDef s_opTableMode3[44];
    static const CSLOperatorDef s_opTableMode4[71];
    static const CSLOperatorDef s_opTableMode6[1];
    static const CSLOperatorDef s_opTableMode7[40];

private:
    bool Run(int32_t mode);
    void RunLoop(int32_t mode);
    void Dispatch(const CHULObjectHandle& op, CHULObjectHandle* operands, int32_t count, int32_t mode);
    // Appends an object to the entries (a reference taken), with the state
    // copy given (owned) or none.
    void EmitObject(CSLGraphicObject* object, CSLState* stateCopy);
    void SetColorSpace(bool fill, CPdfColorSpace* space);
    void SetColor(bool fill, const CHULObjectHandle* operands, int32_t count);
    void SetColorN(bool fill, const CHULObjectHandle* operands, int32_t count);
    void BuildPatternCell(CPdfTilingPattern* pattern, bool fill, const std::string& name);
    // Emits the current graphic object with a state copy; none is current after.
    void EmitCurrentObject();
    // The SMask entry of an ExtGState.
    void SetSoftMask(const CHULObjectHandle& softMask);
    void UseDeviceGray();
    // The device spaces the colour operators g, rg and k (G, RG, K) set:
    // gray, RGB, CMYK.
    enum CSLDeviceSpaceKind : int32_t { DEVICE_GRAY = 0, DEVICE_RGB = 1, DEVICE_CMYK = 2 };
    void SetDeviceColor(bool fill, CSLDeviceSpaceKind kind, const CHULObjectHandle* operands, int32_t count);
    // The resource context's space of the device name, with a reference for
    // the caller. Where the context's resources do not name it, it is the
    // document's own space, looked up once and kept until the run ends.
    CPdfColorSpace* DeviceColorSpace(CSLDeviceSpaceKind kind);
    void ReleaseDeviceSpaces();
    void ReleaseContexts();
    int32_t InlineComponents(const CHULObjectHandle& dict);
    // Rewrite runs: an operator written back from its operands, and one
    // show-text string for the font (an element or a whole operator).
    void ReEmitAsRead(const char* name, const CHULObjectHandle* operands, int32_t count);
    void ReEmitString(CPDFFont* font, const std::string& bytes, bool element, std::string* out);
    // The current object rule: 0 replace, 1 only an existing object of the
    // kind, 2 the existing one or a new one (a text object is set aside).
    CSLGraphicObject* GetCurGraphics(int32_t kind, int32_t request);
    void FinishPath(CSLGraphicObject* object);
    // Text showing: the string in the run's way, the end of a display show
    // (the text object emitted, a fresh one with its values current), the
    // TJ walk of the non-display modes and the font lookup of Tf.
    void ShowStringInMode(CSLTextObject* text, const CHULObjectHandle& string, double adjustment);
    void EndDisplayShow(CSLTextObject* text);
    void ShowTextArray(CSLTextObject* text, const CHULObjectHandle& array);
    CSLTextObject* PrepareShow(bool reportMissingFont);
    void MoveToNextLine(CSLTextObject* text);
    void StoreTextCarry(const CSLTextObject* text);
    void AppendLine(__HULLINE* line);
    void FreeLines();
    void AddPathSegment(int32_t opcode, const CHULObjectHandle* operands, int32_t count, bool start);
    void PaintPath(int32_t paintKind, bool close);
    // Graphic-run records and data-run lines of a segment, in device space.
    void RecordSegment(int32_t opcode, const double* values, int32_t count);
    void RecordRectangle(CSLPath* path, const double rect[4]);
    void RecordPaint(int32_t paintKind);
    void MakePaintRecord(bool fill, PathPaintRecord* record) const;
    // Hands the entries to a group of the name and empties the list.
    void FlushGroup(const char* name);
    void ReleaseEntries();

    bool m_bSharedResource = false;
    double m_glyphMetrics[6] = {};
    int32_t m_clipMode = 0;
    bool m_noPaint = false;
    CDLDoc* m_pDoc = nullptr;
    CHULObjectHandle m_content;
    CPdfContentContext* m_pSLResource = nullptr;
    CPdfContentContext* m_pFontResource = nullptr;
    CPDFParser* m_pParser = nullptr;
    CSLGraphicObject* m_pCurObject = nullptr;
    CSLGraphicObject* m_pSuspendedText = nullptr;
    CSLState* m_pState = nullptr;
    CSLTextCarry m_textCarry;
    CPdfStateMarker* m_pSaveGroup = nullptr;
    bool m_bPrepared = false;
    CPdfContentResourceRef* m_pGraphicList = nullptr;
    CPdfContentResources* m_pContentResources = nullptr;
    CSLTextCollector* m_pTextCollector = nullptr;
    CPdfTextRunList* m_pTextRunList = nullptr;
    CSLContentReEmitter* m_pReEmitter = nullptr;
    int32_t m_runMode = 0;
    // The document's device spaces the run looked up (DeviceColorSpace).
    struct CSLKeptDeviceSpace {
        CPdfColorSpace* space = nullptr;  // a reference of its own
        bool looked = false;
        bool named = false;  // the resources name it: looked up at every use
    };
    CSLKeptDeviceSpace m_deviceSpaces[3];
    __HULLINE* m_lineHead = nullptr;
    __HULLINE* m_lineTail = nullptr;
    std::vector<CSLDisplayItem> m_displayList;
    int32_t m_untrackedMarks = 0;
    int32_t m_runOrigin = 0;
    int32_t m_compatDepth = 0;
    ISLGroupSink* m_pGroups = nullptr;
    // Open marked sections, innermost last.
    struct CSLMarkedSection {
        bool tracked;      // an optional-content section, named
        std::string name;
    };
    std::vector<CSLMarkedSection> m_openMarks;
    // The Unicode values of the run ShowTextRecord makes, kept for the next.
    std::unique_ptr<CPdfRunValueBuffer> m_runValues;
    // Data runs: the work each form collected here took, counted again at
    // each further placement of its records.
    std::map<std::string, CSLWorkCount> m_formWork;
    // ShowTextRecord's decomposition of the last text-to-device matrix
    // (linear part): scales and the turn of rotation and shear.
    struct CSLRunScale {
        bool valid = false;
        double linear[4] = {};
        double sx = 1, sy = 1;
        double turn[4] = {1, 0, 0, 1};
    };
    CSLRunScale m_runScale;
    // ShowTextRecord's glyphs of the run being made (their names' storage kept) and its text.
    std::vector<HUL_DATA_GLYPH> m_glyphScratch;
    std::u16string m_runText;
};
