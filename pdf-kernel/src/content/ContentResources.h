#pragma once
// CPdfContentResources: the page data collector of the data-object runs. It
// turns every painted thing into a HUL_DATA_OBJ record with a shared state
// record (a new one only when the graphics state changed), keeps the fonts
// and images the records refer to, and owns nested collectors of forms and
// pattern cells under their resource names. Everything is freed with it.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hul/HULDataObjs.h"

class CPDFFont;
struct CPdfDecodedImage;
class CSLImage;
class CSLShading;
class CSLState;
struct CSLTextRunRecord;
struct PdfPaintedPath;

class CPdfContentResources {
public:
    // A form or a pattern cell collected under its resource name.
    struct NamedEntry {
        int32_t kind = HUL_DATA_FORM;
        std::unique_ptr<CPdfContentResources> nested;
        HUL_DATA_OBJ* record = nullptr;
    };
    struct FormRequest {
        std::string name;
        std::unique_ptr<CPdfContentResources> nested;  // null: drawn before
        double box[4] = {};       // the form's BBox
        double matrix[6] = {1, 0, 0, 1, 0, 0};
        uint8_t flags = 0;
    };

    // A tiling pattern selected for fills or strokes: its resource name, the
    // cell's collector when the cell was just run (null: run before), the
    // absolute BBox width and height, XStep, YStep, and its matrix as four
    // transform values and the translation.
    struct PatternRequest {
        std::string name;
        std::unique_ptr<CPdfContentResources> nested;
        double cell[4] = {};
        double matrix[6] = {1, 0, 0, 1, 0, 0};
    };
    // The collected items of a glyph procedure: the font's object number, the
    // transformed size, the code, an optional matrix, the box and the
    // collector the run filled (null: collected before). Collections are
    // kept by source (the procedure's stream number; 0 keeps none) and code.
    struct ShadingGroupRequest {
        int32_t objectNumber = 0;
        int32_t source = 0;
        double value = 0;
        int32_t key = 0;
        bool hasMatrix = false;
        double matrix[6] = {1, 0, 0, 1, 0, 0};
        double box[4] = {};
        std::unique_ptr<CPdfContentResources> nested;
    };

    CPdfContentResources();
    ~CPdfContentResources();
    CPdfContentResources(const CPdfContentResources&) = delete;
    CPdfContentResources& operator=(const CPdfContentResources&) = delete;

    void PushClipMarker();
    void PopClipMarker();
    void AttachState(HUL_DATA_OBJ* record, CSLState* state);
    // patternMode: 1 fill pattern, 2 stroke pattern, 3 both, 0 neither.
    void AddPath(const PdfPaintedPath* path, int32_t patternMode, CSLState* state);
    // fontNumber: the object number of the font dictionary.
    void AddText(const CSLTextRunRecord& run, int32_t fontNumber, CSLState* state);
    // A text record whose glyphs the caller makes in place (its list may
    // keep the elements of a record given back by CancelText or of a page
    // released before: the caller writes each element it keeps whole and
    // sizes the list), then
    // hands to EndText with the run's values (run.glyphs, run.text and
    // run.fontName are not read), or to CancelText when the run shows no
    // glyph. One run at a time; null when memory runs out.
    HUL_DATA_TEXT_OBJ* BeginText();
    void EndText(HUL_DATA_TEXT_OBJ* record, const CSLTextRunRecord& run, const std::u16string& text,
                 const std::u16string& faceName, int32_t fontNumber, CSLState* state);
    void CancelText(HUL_DATA_TEXT_OBJ* record);
    // Whether the page's images keep their bitmaps (HUL_DATA_IMAGEDATA's
    // header and bits); false when the caller takes no image map. Collectors
    // of forms, glyphs and pattern cells follow their parent (MakeNested).
    void SetImageBitmaps(bool keep) { m_imageBitmaps = keep; }
    std::unique_ptr<CPdfContentResources> MakeNested() const;
    // The record of an image drawn in the state. With decoded, an image
    // object's facts and bitmaps are also made into *decoded (null when the
    // image is not parsed, or its rows are over maxDecodedBytes, more than
    // the store keeps), for the pages that draw the object again.
    void AddImage(CSLImage* image, CSLState* state, std::shared_ptr<const CPdfDecodedImage>* decoded = nullptr,
                  size_t maxDecodedBytes = SIZE_MAX);
    // The record of image object number from what was made of it before.
    void AddDecodedImage(const CPdfDecodedImage& image, int32_t number, CSLState* state);
    void AddShading(CSLShading* shading, CSLState* state);
    void AddForm(FormRequest request, CSLState* state);
    void AddFont(const CPDFFont* font);
    void SetFillPattern(PatternRequest request);
    void SetStrokePattern(PatternRequest request);
    // A colour that is no pattern: later fills (strokes) use none.
    void ClearPattern(bool fill);
    const HUL_DATA_OBJ* GetFillPattern() const { return m_fillPattern; }
    const HUL_DATA_OBJ* GetStrokePattern() const { return m_strokePattern; }
    void AddShadingGroup(ShadingGroupRequest request, CSLState* state);
    // The records collected for a source and code, or null.
    const std::vector<HUL_DATA_OBJ*>* FindShadingGroup(int32_t source, int32_t key) const;
    // The pattern records collected under names, by name.
    std::vector<std::pair<std::string, const HUL_DATA_OBJ*>> GetPatternRecords() const;
    // Whether a form (or pattern) of that name was collected already.
    bool HasNamedEntry(const std::string& name, int32_t kind = HUL_DATA_FORM) const
    {
        return m_named.count({kind, name}) != 0;
    }

    const std::vector<HUL_DATA_OBJ*>& GetDataObjects() const { return m_objects; }
    const CHULFontResMap::Map& GetAllFonts();
    const CHULImageResMap::Map& GetAllImages();
    size_t GetStateRecordCount() const { return m_states.size(); }
    void Clear();

private:
    template <class T>
    T* Make();
    HUL_DATA_STATE* BuildStateRecord(CSLState* state);
    // An image record's state, matrix, box and origin.
    void PlaceImageRecord(HUL_DATA_IMAGE_OBJ* record, CSLState* state);
    // Fills a text record with the run's values but its glyphs, text and face name, and lists it.
    void FinishTextRecord(HUL_DATA_TEXT_OBJ* record, const CSLTextRunRecord& run, int32_t fontNumber,
                          CSLState* state);
    // A new record of the last chunk (null when memory runs out).
    HUL_DATA_TEXT_OBJ* NextTextRecord();
    void MergeNested(CPdfContentResources& nested);
    HUL_DATA_OBJ* MakePatternRecord(PatternRequest request);
    // Keeps a collector whose records are referred to but that no entry holds.
    void KeepNested(std::unique_ptr<CPdfContentResources> nested);

    CSLState* m_currentState = nullptr;
    HUL_DATA_OBJ* m_fillPattern = nullptr;
    HUL_DATA_OBJ* m_strokePattern = nullptr;
    // Forms and patterns by kind and resource name (a form and a pattern may share a name).
    std::map<std::pair<int32_t, std::string>, NamedEntry> m_named;
    // Glyph collections by source and code.
    std::map<int32_t, std::map<int32_t, std::unique_ptr<CPdfContentResources>>> m_shadingGroups;
    std::vector<std::unique_ptr<CPdfContentResources>> m_kept;
    std::vector<HUL_DATA_OBJ*> m_clipText;
    HUL_DATA_OBJ m_marker;
    std::vector<HUL_DATA_OBJ*> m_objects;
    std::vector<std::unique_ptr<HUL_DATA_OBJ>> m_owned;
    // Text records, kTextChunk at a time (a page holds hundreds), taken from
    // and given back to the store of released pages' records.
    static constexpr size_t kTextChunk = 64;
    std::vector<std::unique_ptr<HUL_DATA_TEXT_OBJ[]>> m_textChunks;
    size_t m_textsUsed = 0;  // in the last chunk
    // The glyph names of records copied from a run (AddText), which their
    // entries view: a run's own names live no longer than the run.
    std::deque<std::u16string> m_copiedNames;
    int32_t m_lastFontNumber = 0;  // the font AddFont met last (kept)
    std::deque<HUL_DATA_STATE> m_states;  // records stay in place as others are added
    std::vector<std::unique_ptr<HUL_DATA_CLIP>> m_clips;
    std::map<int32_t, std::unique_ptr<HUL_DATA_FONT>> m_fontRecords;
    std::map<int32_t, std::unique_ptr<HUL_DATA_IMAGEDATA>> m_imageRecords;
    std::map<CSLImage*, int32_t> m_inlineImageNumbers;  // inline image object (held) -> its number (from 1)
    CHULFontResMap::Map m_fonts;
    CHULFontResMap::Map m_allFonts;
    CHULImageResMap::Map m_images;
    bool m_imageBitmaps = true;
    CHULImageResMap::Map m_allImages;
};
