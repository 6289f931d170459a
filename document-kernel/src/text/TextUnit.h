#pragma once
// The text unit's records and interfaces: the caller's run record, glyph
// clusters and kerning marks, the query interface (CastTo 75) and the
// editing interface on the unit's writer adapter (CastTo 149). The unit
// class itself is a graphic unit of the model.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zem/QuirObject.h"

// One run as callers read and write it; the box and the advances are only
// handed out (the advances belong to the unit).
struct TextRunInfo {
    double x;
    double y;
    const char16_t* text;
    int32_t hasCharDistance;
    double charDistance;
    double charSpace;
    double wordSpace;
    uint8_t underLine;
    uint8_t deleteLine;
    double box[4];  // left, top, right, bottom
    const double* advances;
};

// Offsets and the advance delta in thousandths of the font size; glyph 0
// draws the character code.
struct GlyphEntry {
    int32_t glyph;
    float advanceDelta;
    float offsetAlong;
    float offsetAcross;
};

// The glyphs of one character: one in place (count 1), an array (count
// above 1), or none (count 0: covered by an earlier character).
struct GlyphCluster {
    union {
        GlyphEntry single;
        GlyphEntry* entries;
    };
    int32_t count;
};

struct KerningMark {
    int32_t position;  // character index
    int32_t value;     // thousandths of the font size
    bool isSpace;
    double extraWidth;  // document units
};

// One run of a text unit, built from its text code when the unit is first
// used. The box and the advances are filled by measuring; the advances stay
// empty until then. The runs form a list owned by the unit.
struct TextRun {
    TextRun() = default;
    TextRun(const TextRun&) = delete;
    TextRun& operator=(const TextRun&) = delete;
    // Frees the runs that follow one by one (a long list never recurses).
    ~TextRun()
    {
        std::unique_ptr<TextRun> rest = std::move(next);
        while (rest)
            rest = std::move(rest->next);
    }

    double x = 0.0;
    double y = 0.0;
    bool hasCharDistance = false;
    double charDistance = 0.0;
    double charSpace = 0.0;
    double wordSpace = 0.0;
    bool underLine = false;
    bool deleteLine = false;
    std::u16string text;
    // One cluster per character, or empty; entries of clusters with more than
    // one glyph live in clusterEntries.
    std::vector<GlyphCluster> clusters;
    std::vector<std::unique_ptr<GlyphEntry[]>> clusterEntries;
    double box[4] = {0.0, 0.0, 0.0, 0.0};
    std::vector<double> advances;
    std::vector<KerningMark> kernings;
    std::unique_ptr<TextRun> next;

    int32_t ClusterCount(size_t index) const { return clusters.empty() ? 1 : clusters[index].count; }
    const GlyphEntry* ClusterEntry(size_t index, int32_t glyph) const
    {
        if (clusters.empty())
            return nullptr;
        const GlyphCluster& cluster = clusters[index];
        if (cluster.count == 1)
            return &cluster.single;
        return cluster.count > 1 ? &cluster.entries[glyph] : nullptr;
    }
};

class IQuirTextQuery : public IQuirObject {
public:
    virtual IQuirObject* GetFont() = 0;
    virtual double GetSize() = 0;
    virtual bool GetStroke() = 0;
    virtual bool GetFill() = 0;
    virtual int32_t GetReadDirection() = 0;
    virtual int32_t GetCharDirection() = 0;
    virtual double GetHScale() = 0;
    // Run and character of a point; -1 and -1 when no run holds it. A null
    // transform is the identity.
    virtual int32_t HitTest(double x, double y, const float* transform, int32_t* run, int32_t* character) = 0;
    virtual int32_t GetRunCount() = 0;
    virtual int32_t GetRun(int32_t index, TextRunInfo* run) = 0;
    // Two doubles per glyph; freed by FreeGlyphPositions.
    virtual int32_t GetGlyphPositions(int32_t index, double** positions, int32_t* count) = 0;
    virtual void FreeGlyphPositions(double* positions) = 0;
    virtual int32_t GetKernings(int32_t index, KerningMark** marks, int32_t* count) = 0;
    virtual void FreeKernings(KerningMark* marks) = 0;
};

// Every setter reports the change and measures the runs unless BeginEdit defers it.
class IQuirTextEdit : public IQuirObject {
public:
    virtual int32_t BeginEdit() = 0;
    virtual int32_t EndEdit() = 0;
    virtual int32_t SetFont(IQuirObject* font) = 0;
    virtual int32_t SetSize(double size) = 0;
    virtual int32_t SetStroke(bool stroke) = 0;
    virtual int32_t SetFill(bool fill) = 0;
    // 90, 180 and 270 are kept; any other value becomes 0.
    virtual int32_t SetReadDirection(int32_t degrees) = 0;
    virtual int32_t SetCharDirection(int32_t degrees) = 0;
    virtual int32_t SetHScale(double scale) = 0;
    virtual int32_t SetRun(int32_t index, const TextRunInfo* run) = 0;
    virtual int32_t AppendRun(const TextRunInfo* run) = 0;
    virtual int32_t InsertRun(int32_t index, const TextRunInfo* run) = 0;
    virtual int32_t RemoveRun(int32_t index) = 0;
};
