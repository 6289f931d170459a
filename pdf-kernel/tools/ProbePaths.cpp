// pdfprobe paths and graphics: the painted paths of a page from a data run,
// and the records of a graphic run, as the page graphic list holds them.
#include <cstdio>

#include "content/ContentResources.h"
#include "content/ContentStream.h"
#include "hul/Document.h"
#include "writer/ContentResourceRef.h"

namespace {

// Walks the chain from its head and prints one line for each segment, with the prefix in front. A
// null head prints nothing, so a path without a clip gets no clip lines.
void PrintLines(const char* prefix, const __HULLINE* line)
{
    // Indexed by the segment kind, so the order of the names must follow the kind values: kind 0
    // prints "m" and kind 5 prints "re".
    static const char* const kNames[] = {"m", "l", "c", "v", "y", "re", "h", "nonzero", "evenodd"};
    for (; line != nullptr; line = line->next) {
        // The range test comes before the lookup, so a kind outside 0 to 8 prints "?" instead of
        // reading past the table.
        std::printf("%s%s", prefix, line->kind >= 0 && line->kind <= 8 ? kNames[line->kind] : "?");
        for (int32_t i = 0; i < __HULLINE::PointCount(line->kind); ++i)
            std::printf(" %.4f", line->points[i]);
        std::printf("\n");
    }
}

}  // namespace

// Returns 2 for a page number out of range, before any content is run, and 0 otherwise. The path
// records are reached through the list that the content run receives, so the run has to come
// first.
int ShowPaths(CDLDoc* doc, int32_t pageNumber)
{
    if (pageNumber < 1 || pageNumber > doc->GetPageCount())
        return 2;
    CPdfContentResourceRef list;
    // Page numbers are 1-based on the command line and 0-based in GetPageAt, so page 1 asks for
    // index 0.
    doc->GetPageAt(pageNumber - 1)->RunContent(RUN_DATA_OBJECTS, nullptr, &list);
    for (const PdfPaintedPath* path = list.FirstPath(); path != nullptr; path = path->next) {
        std::printf("path paint=%d rule=%s fill=%06x stroke=%06x fa=%.4f sa=%.4f width=%.4f cap=%d join=%d "
                    "dash=%.4f,%.4f,%.4f\n",
                    path->paintKind, path->fillRule ? "nonzero" : "evenodd", path->fillColor, path->strokeColor,
                    path->fillAlpha, path->strokeAlpha, path->lineWidth, path->cap, path->join, path->dash[0],
                    path->dash[1], path->dash[2]);
        // Both chains are indented under their path line; the word "clip" is what tells the clip
        // segments from the painted ones.
        PrintLines("  ", path->lines);
        PrintLines("  clip ", path->clip);
    }
    return 0;
}

// The records of a graphic run with a collector attached: the graphic list's
// records, then the shadings painted and the patterns selected.
int ShowGraphics(CDLDoc* doc, int32_t pageNumber)
{
    if (pageNumber < 1 || pageNumber > doc->GetPageCount())
        return 2;
    // Agrees with the table in PrintLines for kinds 0 to 6 and differs from 7 on, where this one
    // has "n" and the other "nonzero", so the two can't be merged.
    static const char* const kNames[] = {"m", "l", "c", "v", "y", "re", "h", "n", "", "stroke", "fill", "eofill"};
    CPdfContentResourceRef list;
    CPdfContentResources collector;
    // The run fills two receivers: the list takes the graphic records and the collector the
    // shadings and patterns. The last two loops read only from the collector.
    doc->GetPageAt(pageNumber - 1)->RunContent(RUN_GRAPHIC_OPS, nullptr, &list, nullptr, &collector);
    for (const PdfGraInfoNode* node = list.FirstInfo(); node != nullptr; node = node->next) {
        const __HULGRAINFO* info = node->info;
        std::printf("%s", info->kind >= 0 && info->kind <= 11 ? kNames[info->kind] : "?");
        for (int32_t i = 0; i < __HULLINE::PointCount(info->kind); ++i)
            std::printf(" %.4f", info->points[i]);
        // Style and dash are optional in a record and are tested separately; a record with neither
        // prints just its operator and coordinates.
        if (info->style != nullptr)
            std::printf(" colour=%06x width=%.4f alpha=%.4f join=%d cap=%d flatness=%d", info->style->color,
                        info->style->lineWidth, info->style->strokeAlpha, info->style->join, info->style->cap,
                        info->style->flatness);
        if (info->dash != nullptr)
            std::printf(" dash=%.4f,%.4f,%.4f", info->dash[0], info->dash[1], info->dash[2]);
        std::printf("\n");
    }
    for (const HUL_DATA_OBJ* object : collector.GetDataObjects())
        std::printf("shading kind=%d box=%.4f,%.4f,%.4f,%.4f\n", object->kind, object->box[0], object->box[1],
                    object->box[2], object->box[3]);
    for (const auto& [name, record] : collector.GetPatternRecords()) {
        // The cast is unchecked and relies on each entry of the pattern map being a
        // HUL_DATA_PATTERN_OBJ.
        const auto* pattern = static_cast<const HUL_DATA_PATTERN_OBJ*>(record);
        std::printf("pattern %s cell=%.4f,%.4f,%.4f,%.4f matrix=%.4f,%.4f,%.4f,%.4f,%.4f,%.4f objects=%d\n",
                    name.c_str(), pattern->cell[0], pattern->cell[1], pattern->cell[2], pattern->cell[3],
                    pattern->matrix[0], pattern->matrix[1], pattern->matrix[2], pattern->matrix[3],
                    pattern->matrix[4], pattern->matrix[5], pattern->objects.GetCount());
    }
    return 0;
}
