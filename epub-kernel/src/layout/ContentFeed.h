#pragma once
// The feed of the HTML block processors: CEKOstralManager makes and owns the
// processors of one layout processor; a ContentSource turns the pieces of one
// block into the content items the processor pulls (FillContentItem), split
// into runs of one script class, transformed, with fonts chosen through the
// book's callback and boxes sized, and remembers for every character number
// the ContentRun it came from. Runs and ruby groups live until the next
// BeginBlock.
#include "ostral/OstralProcessor.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

class CEKLayoutProcessor;
struct EKLinkTarget;
struct EKPiece;
struct FloatArea;

// One emitted text run or box: where its characters came from and how they are set.
struct ContentRun {
    int32_t pieceIndex = 0;
    int32_t charset = 0;
    int32_t fontId = 0;
    int32_t reserved = 0;
    double fontSize = 0;  // pixels
    int32_t color[5] = {2, 255, 0, 0, 0};
    EKLinkTarget* internalLink = nullptr;  // owned by the book
    const char16_t* text = nullptr;        // the piece's text (or its transformed copy), or an image's path
    const char16_t* externalLink = nullptr;
    int32_t firstCharacter = 0;  // block character number where the piece's text begins
    int32_t length = 0;
    int32_t start = 0;           // block character number of the run's first character
};

struct EKFontDescription {
    int32_t source = 0;
    const void* name = nullptr;
    double size = 0;
    int32_t style = 1;
    int32_t weight = 1;
    uint8_t subscript = 0;
    uint8_t superscript = 0;
    double scriptSize = 0;
};

struct RubySegment {
    std::vector<const EKPiece*> base;
    std::vector<const EKPiece*> annotation;
};

struct RubyGroup {
    int32_t position = 0;
    int32_t align = 0;
    std::vector<RubySegment> segments;
    std::list<ostral::RubyRunLists> records;
    std::list<std::vector<ostral::LayoutRun>> runs;
    std::list<std::u16string> texts;  // zero-terminated copies of the runs' texts
    std::size_t nextSegment = 0;
    int32_t emitted = 0;
};

struct ContentSource {
    CEKLayoutProcessor* processor = nullptr;
    double rect[4] = {};
    const std::vector<const EKPiece*>* pieces = nullptr;
    uint8_t attempt = 1;
    FloatArea* floatArea = nullptr;
    RubyGroup* ruby = nullptr;
    std::list<RubyGroup> rubyGroups;
    int32_t pieceIndex = 0;
    int32_t textOffset = 0;
    EKFontDescription lastFont;
    bool hasLastFont = false;
    std::vector<ContentRun*> characterMap;
    std::list<ContentRun> runs;
    int32_t itemCounter = 1;

    void Reset();
    // The run of block character number `n`, or null.
    const ContentRun* RunAt(int32_t n) const
    {
        return n >= 0 && static_cast<std::size_t>(n) < characterMap.size() ? characterMap[static_cast<std::size_t>(n)]
                                                                           : nullptr;
    }
};

struct ProcessorEntry {
    int32_t id = 0;
    ostral::IHTMLBlockProcessor* processor = nullptr;
    std::unique_ptr<ContentSource> source;
};

class CEKOstralManager {
public:
    explicit CEKOstralManager(CEKLayoutProcessor* processor) : m_processor(processor) {}
    virtual ~CEKOstralManager();
    CEKOstralManager(const CEKOstralManager&) = delete;
    CEKOstralManager& operator=(const CEKOstralManager&) = delete;
    // A new processor with its own source; null when either cannot be made.
    ProcessorEntry* AcquireProcessor();

private:
    CEKLayoutProcessor* m_processor;
    std::map<int32_t, std::unique_ptr<ProcessorEntry>> m_entries;
    int32_t m_count = 0;
};

// Resets the source for a block of `pieces` in the rectangle x0, y0, x1, y1 (pixels).
void BeginBlock(ContentSource* source, const std::vector<const EKPiece*>* pieces, uint8_t attempt, FloatArea* area,
                double x0, double y0, double x1, double y1);
// The pull callback: true when `item` was filled, false when the block has no more content.
bool FillContentItem(void* source, ostral::BlockContentItem* item);
