#pragma once
// CPdfContentResources: the page data collector of the data-object runs. It
// turns every painted thing into a HUL_DATA_OBJ record with a shared state
// record (a new one only when the graphics state changed), keeps the fonts
// and images the records refer to, and owns nested collectors of forms and
// pattern cells under their resource names. Everything is freed with it.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hul/HULDataObjs.h"

class CPDFFont;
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
    void AddImage(CSLImage* image, CSLState* state);
    void AddShading(CSLShading* shading, CSLState* state);
    void AddForm(FormRequest request, CSLState* state);
    void AddFont(const CPDFFont* font);
    // Whether a form of that name was collected already.
    bool HasNamedEntry(const std::string& name) const { return m_named.count(name) != 0; }

    const std::vector<HUL_DATA_OBJ*>& GetDataObjects() const { return m_objects; }
    const CHULFontResMap::Map& GetAllFonts();
    const CHULImageResMap::Map& GetAllImages();
    size_t GetStateRecordCount() const { return m_states.size(); }
    void Clear();

private:
    template <class T>
    T* Make();
    HUL_DATA_STATE* BuildStateRecord(CSLState* state);
    void MergeNested(CPdfContentResources& nested);

    CSLState* m_currentState = nullptr;
    HUL_DATA_OBJ* m_fillPattern = nullptr;
    HUL_DATA_OBJ* m_strokePattern = nullptr;
    std::map<std::string, NamedEntry> m_named;
    std::vector<HUL_DATA_OBJ*> m_clipText;
    HUL_DATA_OBJ m_marker;
    std::vector<HUL_DATA_OBJ*> m_objects;
    std::vector<std::unique_ptr<HUL_DATA_OBJ>> m_owned;
    std::list<std::unique_ptr<HUL_DATA_STATE>> m_states;
    std::vector<std::unique_ptr<HUL_DATA_CLIP>> m_clips;
    std::map<int32_t, std::unique_ptr<HUL_DATA_FONT>> m_fontRecords;
    std::map<int32_t, std::unique_ptr<HUL_DATA_IMAGEDATA>> m_imageRecords;
    CHULFontResMap::Map m_fonts;
    CHULFontResMap::Map m_allFonts;
    CHULImageResMap::Map m_images;
    CHULImageResMap::Map m_allImages;
};
