#pragma once
// CGLADocManager: PDF sources (.pdf, and .tmp, which are PDF). The PDF
// kernel opens the document; each page of the range becomes one output page
// whose box is the page's visible box (CropBox, else MediaBox) with /Rotate
// and /UserUnit applied; the page's data objects are drawn in order: text
// runs as text objects, paths as path objects, plain JPEG images passed
// through as "jpg", other images as "png" with alpha from their masks,
// shadings as shading objects, forms and shading groups through their
// nested objects; clip paths as clip sets of the objects they clip.
// .zid sources (and sources given with a key) open through the older-container
// library's read-only calls and end with QUIR_E_ZID_SOURCE: no item of a ZID
// file holds the pages, so a sound ZID file is refused naming that cause,
// and a file that is not a ZID file says so.
//
// Kernel records are in device space (points, y up from the page's top
// edge); the book is in tenths of a millimetre, y down.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/PictureCoders.h"
#include "core/QUIREngine.h"
#include "engines/pdf/PdfImagePixels.h"
#include "fonts/FontProgramConverter.h"
#include "hul/HULKernel.h"
#include "platform/JobThreads.h"
#include "qob/objects/Text.h"

class CDLDoc;
class CDLPage;
class CHULDataObjs;
class CHULFontResMap;
class CHULStdioFileOP;
class CPdfPageReader;
class CPdfDestination;
class CPdfOutlineItem;
class IQOBActionGoto;
class IQOBOutline;
class IQOBOutlineRoot;
class IQOBClip;
class IQOBColorSpace;
class IQOBDrawParam;
class IQOBFont;
class IQOBFontPackage;
class IQOBGraphicRef;
class IQOBGraphicUnit;
class IQOBPath;
class IQOBText;
struct HUL_DATA_CLIP;
struct HUL_DATA_OBJ;
struct HUL_DATA_STATE;
struct HUL_DATA_TEXT_OBJ;
struct HUL_DATA_PATH_OBJ;
struct HUL_DATA_IMAGE_OBJ;
struct HUL_DATA_FORM_OBJ;
struct HUL_DATA_SHADING_GROUP_OBJ;
struct HUL_DATA_MESH_OBJ;
struct PdfPageData;
struct HULEmbedFont;
struct HUL_DATA_FONT_GLYPH;
class IHULFontFace;

// Tenths of a millimetre per point.
inline constexpr double kPdfPointToBook = 3.5277777777777777;

// The output page size of a page box (left, bottom, right, top in points),
// rotated by `rotate` degrees and scaled by the user unit: width, height in
// tenths of a millimetre.
void PdfPageSizeInBook(const double box[4], int32_t rotate, double userUnit, double* width, double* height);
// The page after which the progress report is made for a range of `count`
// pages: a quarter of them for 9 to 39 pages, 10 for 40 or more, else 0 (none).
int32_t PdfReportAfterPage(int32_t count);

// When the page loop converts the outlines of glyphs that later pages add
// to the fonts' programs: while it waits for the next page's parse (the
// default), before every page, or never (all at the end). The book is the
// same either way; DRAVO_FONTS_AHEAD ("1": before every page, "0": never)
// lets the tests compare them.
enum class PdfFontsAhead { WhileWaiting, BeforeEachPage, Never };
PdfFontsAhead PdfFontsAheadSetting();

// Program glyph ids -> places in the kernel's registry, each id's first
// place kept; the usual ids in a table, looked up once per drawn glyph.
class PdfGlyphPlaces
{
public:
    void Add(int32_t glyph, int32_t place);
    // The id's place, or -1.
    int32_t Find(int32_t glyph) const
    {
        if (glyph >= 0 && glyph < kTableIds)
            return static_cast<size_t>(glyph) < m_table.size() ? m_table[static_cast<size_t>(glyph)] : -1;
        const auto found = m_other.find(glyph);
        return found != m_other.end() ? found->second : -1;
    }
    size_t Count() const { return m_count; }

private:
    static constexpr int32_t kTableIds = 0x10000;
    std::vector<int32_t> m_table;  // by id below kTableIds; -1 for none
    std::unordered_map<int32_t, int32_t> m_other;
    size_t m_count = 0;
};

class CGLADocManager : public CQUIREngine
{
public:
    CGLADocManager();
    ~CGLADocManager() override;

    int32_t Convert(ConvertContext* context) override;

    // One PDF font used by the converted pages.
    struct FontRecord {
        std::u16string name;
        int32_t objectNumber = 0;  // the font dictionary's; 0 without one
        IQOBFont* font = nullptr;
        std::vector<char16_t> codes;  // each code once, in the order met
        std::vector<bool> used = std::vector<bool>(0x10000);  // by code: already in `codes`
        // Whether the font's own program serves its texts, decided at its
        // first use: their codes then carry the ids of its subset (3 + the
        // glyph's place in the kernel's registry); else the substitute face
        // serves them by Unicode alone.
        bool program = false;
        PdfGlyphPlaces places;
        int32_t placesPage = -1;  // the page after whose data the registry was last read
        // A TrueType program's subset built to decide `program`, of its first
        // `decidedGlyphs` glyphs: embedded as it is when no later page adds
        // a glyph, dropped when one does.
        std::vector<uint8_t> decidedSubset;
        size_t decidedGlyphs = 0;
        // The outlines of those glyphs (a converted program's, which the
        // decision judges without writing its font): the subset at the end
        // converts only the glyphs added.
        ttf::ConvertedOutlines decidedOutlines;
        // The kernel's face of the program, shared with its parse (null when
        // the kernel holds none: the program's bytes are opened instead).
        std::shared_ptr<const IHULFontFace> face;
        // A converted program whose face the kernel lends: the registry's
        // glyphs the places hold, as the conversion names them. While the
        // page loop waits for the next page's parse, the outlines of the
        // glyphs later pages added are converted into decidedOutlines, and
        // then the font written for the glyphs so far (aheadSubset, of
        // aheadGlyphs glyphs): the end only embeds it when no glyph follows.
        bool convertAhead = false;
        int programKind = 0;
        std::vector<ttf::ProgramGlyph> programGlyphs;
        // The first of them that decidedOutlines hold or a step converts:
        // a step converts at most kPdfGlyphsAStep more, so that the page
        // loop takes the next page soon after its parse ends.
        std::vector<ttf::ProgramGlyph> convertedGlyphs;
        std::vector<uint8_t> aheadSubset;
        size_t aheadGlyphs = 0;
        int32_t grownPage = 0;  // pagesRead when programGlyphs last grew
    };

private:
    int32_t OpenDocument(ConvertContext* context);
    int32_t ConvertPages(ConvertContext* context);
    // Draws a page the reader parsed and releases its data.
    // Drawing takes what it needs once out of the data (a font's first use).
    int32_t DrawPage(PdfPageData& data, CZulPageBuilder* page);
    // Takes the registry's glyphs the page added (read by the reader with
    // its records) into the places of the fonts with a usable program.
    void PreparePage(const PdfPageData& data);
    // Adds the registry's glyphs past those the font's places hold.
    void AddRegisteredPlaces(FontRecord& record, HULEmbedFont& glyphs);
    // The same for glyphs first..first+count-1 of the registry's list.
    void AddRegisteredPlaces(FontRecord& record, size_t first, const std::vector<HUL_DATA_FONT_GLYPH>& glyphs);
    void ReleasePageData(const PdfPageData& data);
    // Held around every kernel call while the page reader's thread runs.
    std::unique_lock<std::mutex> LockKernel();
    void DrawObjects(const CHULDataObjs& objects, int32_t depth);
    void DrawText(const HUL_DATA_TEXT_OBJ& text);
    void DrawPath(const HUL_DATA_PATH_OBJ& path);
    void DrawImage(const HUL_DATA_IMAGE_OBJ& image);
    // The image's picture, JPEG passed through or PNG; 0 when it cannot be made.
    // A PNG is decoded here and coded by the picture pool: its object gets
    // its bytes by StorePendingPictures, before the pages holding it are flushed.
    IQOBImage* CodeImage(const HUL_DATA_IMAGE_OBJ& image, const std::string& key, IQOBObjectFactory* factory);
    // Hands the pool, when a page comes, the pictures its records (and its
    // forms') will code from the kept bitmaps the reader read with them, and
    // those of the next pages the reader has parsed while the pixels of
    // early pictures stay within kPdfPendingPixelBytes: CodeImage takes them
    // when drawing reaches them.
    void StartPagePictures(const PdfPageData& page);
    void StartPagePictures(const PdfPageData& page, const CHULDataObjs& objects, int32_t depth);
    // Lets go of the early pictures of pages up to `page` that drawing did not take.
    void DropEarlyPictures(int32_t page);
    // The page reader's handler (its thread, the kernel lock held): the
    // picture of an image entry the kernel kept while it parses `page` goes
    // to the pool at once, when drawing would code it from those bitmaps
    // and the page is near enough, the first time the image is kept.
    void StartKeptPicture(int32_t page, int32_t objectNumber, int32_t maskKind, const HULKeptPageImage& kept);
    // Makes the pictures StartKeptPicture started early pictures of their pages.
    void TakeKeptPictures();
    struct PendingPicture;
    // The pool's job: the picture's PNG, from its kept bitmaps or its RGBA rows.
    static void CodePicture(PendingPicture& picture);
    // Gives the pictures being coded their bytes, the oldest first, until at
    // most `keepBytes` of their pixels wait (0: all of them).
    void StorePendingPictures(size_t keepBytes);
    // Whether the pages drawn so far are flushed before the next one.
    bool FlushesEachPage() const;
    void DrawForm(const HUL_DATA_FORM_OBJ& form, int32_t depth);
    // Shading groups, and Type 3 glyphs placed by their matrix.
    void DrawGroup(const HUL_DATA_SHADING_GROUP_OBJ& group, int32_t depth);
    // Whether the record at index is a Type 3 glyph of text that paints nothing (render modes 3, 7).
    static bool IsUnpaintedGlyph(const CHULDataObjs& objects, int32_t index);
    // Axial, radial and mesh shadings; false when left out.
    bool DrawShading(const HUL_DATA_OBJ& source);
    bool DrawMesh(const HUL_DATA_MESH_OBJ& mesh);
    IQOBColorSpace* GetRgbSpace();
    FontRecord* GetFont(int32_t objectNumber, const std::u16string& faceName);
    // Decides at a font's first use whether its program serves its texts:
    // FreeType loads it and its subset (conversion for Type 1 and CFF) can
    // be made for the glyphs registered so far.
    void DecideProgram(FontRecord& record);
    // Appends the registry's glyphs first..first+count-1 to the glyphs the
    // font's outlines are converted ahead for (a gap ends the conversion ahead).
    void FollowProgramGlyphs(FontRecord& record, size_t first, const std::vector<HUL_DATA_FONT_GLYPH>& glyphs);
    // What the page loop does while it waits for the next page's parse, one
    // font at a time: the outlines of the glyphs later pages added to a
    // converted program, else the font of a program whose outlines are all
    // converted, written for its glyphs so far. False when no font has such
    // a step left.
    bool ConvertFontAhead();
    // The subset's id of a glyph of the font's program, 0 when it has none.
    uint32_t SubsetGlyphId(FontRecord& record, int32_t programGlyph);
    // The registry's glyphs of a font as they stood once the page being drawn
    // was parsed (under the kernel lock); false when none were registered.
    bool RegisteredGlyphs(int32_t objectNumber, int64_t maxProgramBytes, HULEmbedFont* out);
    // Drops the glyphs of the font's registry entry that pages after the one
    // being drawn added; false when none is left.
    bool KeepPageGlyphs(int32_t objectNumber, HULEmbedFont* font) const;
    // The fonts used, embedded in their order; the subsets of a few programs
    // at a time are built at once on several threads.
    void EmbedFonts();
    // The document's program of the font as the kernel's font registry
    // gives it (its glyphs in first-use order); false when there is none.
    bool ReadProgram(const FontRecord& record, HULEmbedFont* source) const;
    // The subset of that program (glyph i of the registry at id 3 + i; a glyph
    // that fails conversion stays in its place, empty) stored in the cluster
    // with the characters' map; false when it cannot be used.
    bool EmbedProgram(FontRecord& record, const HULEmbedFont& source, const std::vector<uint8_t>& subset,
                      IQOBFontPackage* package);
    // The path's segments in book coordinates; false when it has none.
    bool AddSegments(const HUL_DATA_PATH_OBJ& source, IQOBPath* path) const;
    // The clip set of a state's clip path, one per clip and placement on a page.
    IQOBClip* GetClip(const HUL_DATA_CLIP& source);
    // inPageResources false: the unit is already within the page's reach.
    int32_t Place(IQOBGraphicRef* reference, IQOBGraphicUnit* unit, IQOBDrawParam* param,
                  const HUL_DATA_STATE* state, bool inPageResources = true);
    // The page's Link annotations as page actions: a click on the link's
    // rectangle goes to the output page of an in-range target, or opens a
    // URI outside subset A; other actions are noted.
    void AddPageLinks(const PdfPageData& data, CZulPageBuilder* page);
    // The outline's items: a Goto to the output page, or the title alone.
    void AddOutline();
    void AddOutlineItems(const CPdfOutlineItem& parent, IQOBOutline* item, IQOBOutlineRoot* root, int32_t depth);
    // Points the Goto at the destination's output page and view; false when
    // the destination's page lies outside the converted range.
    bool SetGotoTarget(const CPdfDestination& destination, IQOBActionGoto* go);
    // The output page number of a 0-based source page; 0 outside the range.
    int32_t OutputPageOf(int32_t pageIndex) const;
    // A device point in book coordinates (through the current form's replay matrix).
    void ToBook(double x, double y, double* bx, double* by) const;

    std::unique_ptr<CHULStdioFileOP> file;  // outlives the document
    CDLDoc* document = nullptr;
    CPdfPageReader* pageReader = nullptr;  // while the pages are converted
    int32_t firstPage = 1, lastPage = 0;  // the converted range, 1-based
    int32_t pagesRead = 0;  // pages whose data the kernel gave
    bool kernelStarted = false;
    CZulPageBuilder* currentPage = nullptr;
    CDLPage* currentSource = nullptr;
    const CHULFontResMap* pageFonts = nullptr;
    // The registry's glyph counts once the page being drawn was parsed (the
    // reader may have parsed the next page since): null outside pages.
    const std::map<int32_t, size_t>* pageRegistered = nullptr;
    double userUnit = 1.0;
    // Maps a form's first drawing onto a later one (records of a form drawn
    // again are the first drawing's).
    double replay[6] = {1, 0, 0, 1, 0, 0};
    std::map<const HUL_DATA_OBJ*, const HUL_DATA_FORM_OBJ*> formsDrawn;
    std::map<std::pair<const HUL_DATA_CLIP*, std::vector<double>>, IQOBClip*> clips;
    std::map<int32_t, std::unique_ptr<FontRecord>> fonts;  // by font object number (negative: by face name)
    std::map<std::u16string, int32_t> fontsByFace;
    IQOBColorSpace* rgbSpace = nullptr;
    std::vector<uint8_t> jpegBytes;
    // The text object of the last text record while text records follow each
    // other with the same font, size, paint, colour and state: the next one
    // adds its codes to it (far fewer objects for the book to write).
    struct TextContinuation {
        IQOBText* object = nullptr;
        FontRecord* font = nullptr;
        double size = 0;
        int32_t paint = -1;
        IQOBDrawParam* param = nullptr;
        const HUL_DATA_STATE* state = nullptr;
    } lastText;
    // DrawText's buffers for one text code, kept from record to record.
    std::u16string textRun;
    std::vector<CGTransformRecord> textTransforms;
    std::vector<uint32_t> textGlyphIds;  // parallel to textTransforms
    // The page being drawn (its links' target pages were read with it).
    PdfPageData* drawnPage = nullptr;
    int32_t objectFailures = 0;
    int32_t imageFailures = 0;
    // A picture whose PNG the pool codes.
    struct PendingPicture {
        IQOBImage* object = nullptr;
        size_t ticket = 0;
        size_t bytes = 0;  // its pixels'
        PdfRgbaImage pixels;
        // The page data's kept bitmaps, turned into `pixels` by the pool
        // (no owner: `pixels` was made on the page loop).
        HULKeptPageImage kept;
        PdfKeptImageUse use;
        std::vector<uint8_t> png;
        bool coded = false;
        int32_t page = 0;  // an early picture's: the source page it was started for
    };
    std::deque<std::unique_ptr<PendingPicture>> pendingPictures;
    size_t pendingBytes = 0;
    // The page's pictures started before drawing reached them, by key (no
    // object yet), and their pixels.
    std::map<std::string, std::unique_ptr<PendingPicture>> earlyPictures;
    size_t earlyBytes = 0;
    // The pictures the page reader started while it parsed (StartKeptPicture)
    // that the page loop has not taken yet, their pixels, and the keys the
    // reader met (its own).
    struct KeptPictures {
        std::mutex lock;
        std::map<std::string, std::unique_ptr<PendingPicture>> started;
        size_t bytes = 0;
        std::set<std::string> met;
    } keptPictures;
    // The page the page loop took last: the reader starts pictures up to
    // kPdfPicturePagesAhead pages after the next.
    std::atomic<int32_t> pageTaken{0};
    // After the pictures: its jobs end before the pictures go.
    std::unique_ptr<CPictureCoders> pictureCoders;
    // Threads beside the page loop write the flushed pages.
    bool pageWriting = false;
    // The source's size (OpenDocument) and the threads the job runs for its
    // pages, pictures and font subsets (ConvertPages, by its page range;
    // before it, those of a large job).
    uint64_t sourceBytes = 0;
    platform::JobThreads jobThreads =
        platform::PlanJobThreads({CPictureCoders::DefaultThreads(), INT64_MAX, UINT64_MAX});
};
