// The PDF engine's fonts: one font object per PDF font the pages use, named
// after the font without its subset tag. A font whose program serves its
// texts embeds a subset of it (converted to TrueType unless it is TrueType)
// in every subset; subset A books embed a subset of the substitute face of
// each other font for the characters used.
#include <algorithm>
#include <deque>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "TrueTypeReader.h"
#include "core/DocBuilder.h"
#include "core/FreeTypeHolders.h"
#include "engines/pdf/PdfEngine.h"
#include "engines/pdf/PdfPageReader.h"
#include "fonts/FontProgramConverter.h"
#include "fonts/FontSubsetEmbedder.h"
#include "hul/HULKernel.h"
#include "hul/SharedFontFace.h"
#include "platform/CodePage.h"
#include "qob/objects/Font.h"
#include "quircore/ConvertOptions.h"

namespace {

// Glyph ids 0 to 2 of a subset are .notdef, null and space.
constexpr int32_t kPdfFirstSubsetGlyph = 3;
constexpr size_t kPdfMaxSubsetGlyphs = 65535 - kPdfFirstSubsetGlyph;

// An embedded TrueType program subset by glyph id, the glyphs numbered from
// 3 in the order given; the program is read in place and the subset made in
// memory (no file is written: on a disk that discards freed blocks each
// removal waited for the device).
bool SubsetTrueTypeProgram(const std::vector<uint8_t>& program, const std::vector<HUL_DATA_FONT_GLYPH>& used,
                           std::vector<uint8_t>* out)
{
    ttf::CTTFReader reader;
    if (reader.OpenMemory(program.data(), program.size()) != 0)
        return false;
    std::vector<uint32_t> codes, glyphs;
    for (const auto& glyph : used) {
        codes.push_back(glyph.unicode);
        glyphs.push_back(static_cast<uint32_t>(glyph.glyphId));
    }
    reader.AddGlyphs(codes.data(), glyphs.data(), codes.size());
    if (reader.WriteSubset(*out) == 0 && !out->empty() && static_cast<int64_t>(out->size()) <= kPdfMaxProgramBytes)
        return true;
    out->clear();
    return false;
}

// The kernel's face of a program, held under its lock while a subset is built.
class PdfKernelFace final : public ttf::ProgramFaceSource {
public:
    explicit PdfKernelFace(const IHULFontFace& face) : m_face(face), m_lock(face.Lock()) {}
    FT_FaceRec_* Face() const override { return m_face.Face(); }
    bool UnscaledOutline(uint32_t glyph, FT_Outline_* view, long* advance) const override
    {
        return m_face.UnscaledOutline(glyph, view, advance);
    }

private:
    const IHULFontFace& m_face;
    std::unique_lock<std::mutex> m_lock;
};

// Pages drawn without a new glyph after which a font converted ahead is
// written ahead too.
constexpr int32_t kPdfSettledPages = 2;
// Glyphs one step of the conversion ahead converts at most (about 7 us each).
constexpr size_t kPdfGlyphsAStep = 16;

// The same face used in turns with the kernel's parse on the reader's
// thread: its lock is held for one glyph at a time.
class PdfKernelFaceInTurns final : public ttf::ProgramFaceSource {
public:
    explicit PdfKernelFaceInTurns(const IHULFontFace& face) : m_face(face) {}
    FT_FaceRec_* Face() const override { return m_face.Face(); }
    bool UnscaledOutline(uint32_t glyph, FT_Outline_* view, long* advance) const override
    {
        return m_face.UnscaledOutline(glyph, view, advance);
    }
    void Enter() const override { m_lock = m_face.Lock(); }
    void Leave() const override
    {
        if (m_lock.owns_lock())
            m_lock.unlock();
    }

private:
    const IHULFontFace& m_face;
    mutable std::unique_lock<std::mutex> m_lock;
};

// The registry's glyphs as the conversion names them: CID-keyed programs by
// CID (the registry's glyph id), the others by glyph name.
void AppendProgramGlyphs(std::vector<HUL_DATA_FONT_GLYPH>::const_iterator from,
                         std::vector<HUL_DATA_FONT_GLYPH>::const_iterator to, std::vector<ttf::ProgramGlyph>& out)
{
    out.reserve(out.size() + static_cast<size_t>(to - from));
    for (; from != to; ++from) {
        ttf::ProgramGlyph converted;
        converted.cid = static_cast<uint32_t>(from->glyphId);
        converted.name = from->name;
        out.push_back(std::move(converted));
    }
}

// Whether the first `count` of `glyphs` are the registry's first glyphs as `registry` names them.
bool SameProgramGlyphs(const std::vector<ttf::ProgramGlyph>& glyphs, size_t count,
                       const std::vector<HUL_DATA_FONT_GLYPH>& registry)
{
    if (count > glyphs.size() || count > registry.size())
        return false;
    for (size_t i = 0; i < count; ++i)
        if (glyphs[i].cid != static_cast<uint32_t>(registry[i].glyphId) || glyphs[i].name != registry[i].name)
            return false;
    return true;
}

// The registry's glyphs past what a subset holds are left out (they get no id).
void LimitSubsetGlyphs(std::vector<HUL_DATA_FONT_GLYPH>& glyphs)
{
    if (glyphs.size() > kPdfMaxSubsetGlyphs)
        glyphs.resize(kPdfMaxSubsetGlyphs);
}

// The subset of a font's program holding the registry's glyphs, glyph i at
// 3 + i: a TrueType program (which FreeType must load) subset by glyph id,
// others converted (CID-keyed CFF by CID, Type 1 and CFF by glyph name). With
// `emptied`, a glyph that fails conversion is an empty glyph in its place;
// without, it fails the subset. `kept` as ConvertFontProgramToTrueType takes it.
// With the kernel's face of the program, the program is not opened again and
// its glyphs' outlines are those the kernel loaded.
// Without `subset` a program other than TrueType is only judged: its glyphs'
// outlines converted into `kept` and found writable, the answer that of
// the subset, which is written at the end from them.
bool BuildProgramSubset(const HULEmbedFont& source, const IHULFontFace* face, std::vector<uint8_t>* subset,
                        std::vector<size_t>* emptied, ttf::ConvertedOutlines* kept = nullptr)
{
    if (source.programKind == HUL_FONT_PROGRAM_TRUETYPE) {
        if (!subset)
            return false;
        // FreeType must load it: the kernel's face shows it did.
        if (face)
            return SubsetTrueTypeProgram(source.program, source.glyphs, subset);
        FreeTypeLibraryHolder library;
        if (!library.Init())
            return false;
        FreeTypeFace face(library.Get());
        if (!face.OpenMemory(source.program.data(), source.program.size()))
            return false;
        face.Close();
        return SubsetTrueTypeProgram(source.program, source.glyphs, subset);
    }
    std::vector<ttf::ProgramGlyph> glyphs;
    AppendProgramGlyphs(source.glyphs.begin(), source.glyphs.end(), glyphs);
    const auto kind = static_cast<ttf::FontProgramKind>(source.programKind);
    if (face) {
        const PdfKernelFace lent(*face);
        return subset ? ttf::ConvertFontFaceToTrueType(lent, kind, glyphs, subset, emptied, kept)
                      : ttf::ConvertFontFaceOutlines(lent, kind, glyphs, kept);
    }
    if (!subset)
        return ttf::ConvertFontProgramOutlines(source.program.data(), source.program.size(), kind, glyphs, kept);
    return ttf::ConvertFontProgramToTrueType(source.program.data(), source.program.size(),
                                             kind, glyphs, subset, emptied, kept);
}

// A font's program and its subset, built on any thread.
struct ProgramSubset {
    HULEmbedFont source;
    std::shared_ptr<const IHULFontFace> face;
    std::vector<uint8_t> subset;
    std::vector<size_t> emptied;
    ttf::ConvertedOutlines kept;  // the outlines of the font's first use
    bool read = false;
    bool built = false;
};

// Programs read and waiting for their subsets at the end of a conversion: as
// many as the pool runs at once, at least kSubsetsAtOnce, while those read
// ahead hold less than kSubsetBytesAhead of program bytes together (each may
// hold up to kPdfMaxProgramBytes), so that the subsets are built on every
// thread of the pool at once.
constexpr size_t kSubsetsAtOnce = 4;
constexpr size_t kSubsetBytesAhead = size_t(16) << 20;

// Builds a program's subset unless the subset of the font's first use serves.
void BuildSubset(ProgramSubset& program) noexcept
{
    if (program.built)
        return;
    try {
        program.built = program.read && BuildProgramSubset(program.source, program.face.get(), &program.subset,
                                                           &program.emptied, &program.kept);
    } catch (const std::bad_alloc&) {
        program.built = false;
    }
}

// "ABCDEF+Name" -> "Name".
std::u16string WithoutSubsetTag(const std::u16string& name)
{
    if (name.size() > 7 && name[6] == u'+') {
        bool tag = true;
        for (size_t k = 0; k < 6; ++k)
            tag = tag && name[k] >= u'A' && name[k] <= u'Z';
        if (tag)
            return name.substr(7);
    }
    return name;
}

bool NameHas(const std::u16string& name, std::u16string_view part)
{
    return name.find(part) != std::u16string::npos;
}

}  // namespace

void PdfGlyphPlaces::Add(int32_t glyph, int32_t place)
{
    if (glyph >= 0 && glyph < kTableIds) {
        const auto at = static_cast<size_t>(glyph);
        if (at >= m_table.size())
            m_table.resize(at + 1, -1);
        if (m_table[at] < 0) {
            m_table[at] = place;
            ++m_count;
        }
    } else if (m_other.emplace(glyph, place).second) {
        ++m_count;
    }
}

CGLADocManager::FontRecord* CGLADocManager::GetFont(int32_t objectNumber, const std::u16string& faceName)
{
    int32_t key = objectNumber;
    if (objectNumber <= 0) {
        // Fonts without an object of their own are told apart by face name.
        const auto found = fontsByFace.find(faceName);
        key = found != fontsByFace.end() ? found->second : -static_cast<int32_t>(fontsByFace.size()) - 1;
        fontsByFace.emplace(faceName, key);
    }
    if (const auto found = fonts.find(key); found != fonts.end())
        return found->second.get();
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    auto* font = factory ? static_cast<IQOBFont*>(factory->CreateObject(QOB_KIND_FONT)) : nullptr;
    if (!font)
        return nullptr;
    builder->AddPublicResource(font);
    auto record = std::make_unique<FontRecord>();
    record->font = font;
    record->objectNumber = objectNumber > 0 ? objectNumber : 0;
    const HUL_DATA_FONT* source = objectNumber > 0 && pageFonts ? pageFonts->Find(objectNumber) : nullptr;
    std::u16string name = source ? (!source->baseName.empty() ? source->baseName : source->name) : faceName;
    name = WithoutSubsetTag(name);
    if (name.empty())
        name = u"Times New Roman";
    record->name = name;
    font->SetFontName(name.c_str());
    if (source && !source->familyName.empty())
        font->SetFamilyName(WithoutSubsetTag(source->familyName).c_str());
    if ((source && source->bold) || NameHas(name, u"Bold"))
        font->SetWeight(kQobWeightBold);
    if (NameHas(name, u"Italic") || NameHas(name, u"Oblique"))
        font->SetItalic(-1);
    font->SetUnicodeText(true);
    FontRecord* made = record.get();
    fonts.emplace(key, std::move(record));
    DecideProgram(*made);
    return made;
}

void CGLADocManager::DecideProgram(FontRecord& record)
{
    // The registry already holds the glyphs of the page being drawn. The
    // reader read them, the program and its face with the page that first
    // registered glyphs of the font: then the kernel is not asked again (it
    // would wait for the parse of a later page).
    PdfPageData::FirstFont* first = nullptr;
    if (drawnPage && record.objectNumber > 0) {
        const auto found = drawnPage->firstFonts.find(record.objectNumber);
        if (found != drawnPage->firstFonts.end())
            first = &found->second;
    }
    HULEmbedFont source;
    bool registered = false;
    if (first) {
        registered = first->found;
        if (registered) {
            source = std::move(first->registry);
            registered = KeepPageGlyphs(record.objectNumber, &source);
        }
    } else if (record.objectNumber > 0) {
        registered = RegisteredGlyphs(record.objectNumber, kPdfMaxProgramBytes, &source);
    }
    if (!registered || source.programKind == 0 || source.glyphs.empty())
        return;
    LimitSubsetGlyphs(source.glyphs);
    if (first) {
        record.face = first->face;
    } else {
        const auto kernel = LockKernel();
        HUL_ShareFontFace(document, record.objectNumber, &record.face);
    }
    // A TrueType program's subset is made now and serves the end when no
    // glyph follows. The others are converted and judged, and written once,
    // at the end, on the pool, from the outlines kept here: the font written
    // now was dropped whenever a later page added glyphs.
    std::vector<uint8_t> subset;
    ttf::ConvertedOutlines outlines;
    const bool trueType = source.programKind == HUL_FONT_PROGRAM_TRUETYPE;
    if (!BuildProgramSubset(source, record.face.get(), trueType ? &subset : nullptr, nullptr, &outlines)) {
        record.face.reset();
        return;
    }
    record.program = true;
    for (size_t i = 0; i < source.glyphs.size(); ++i)
        record.places.Add(source.glyphs[i].glyphId, static_cast<int32_t>(i));
    record.placesPage = pagesRead;
    record.decidedSubset = std::move(subset);
    record.decidedGlyphs = source.glyphs.size();
    record.decidedOutlines = std::move(outlines);
    // Glyphs later pages add are converted ahead through the kernel's face.
    record.convertAhead = !trueType && record.face != nullptr;
    if (record.convertAhead) {
        record.programKind = source.programKind;
        AppendProgramGlyphs(source.glyphs.begin(), source.glyphs.end(), record.programGlyphs);
        record.grownPage = pagesRead;
    }
}

namespace {

// A glyph added after the decision makes its subset stale.
void DropDecidedSubset(CGLADocManager::FontRecord& record)
{
    if (record.places.Count() > record.decidedGlyphs && !record.decidedSubset.empty())
        std::vector<uint8_t>().swap(record.decidedSubset);
}

}  // namespace

bool CGLADocManager::RegisteredGlyphs(int32_t objectNumber, int64_t maxProgramBytes, HULEmbedFont* out)
{
    {
        const auto kernel = LockKernel();
        if (!HUL_GetEmbedFont(document, objectNumber, maxProgramBytes, out))
            return false;
    }
    return KeepPageGlyphs(objectNumber, out);
}

bool CGLADocManager::KeepPageGlyphs(int32_t objectNumber, HULEmbedFont* font) const
{
    // Glyphs appended by the parse of a later page are not this page's yet.
    if (pageRegistered) {
        const auto found = pageRegistered->find(objectNumber);
        if (found != pageRegistered->end() && found->second < font->glyphs.size())
            font->glyphs.resize(found->second);
    }
    return !font->glyphs.empty();
}

void CGLADocManager::AddRegisteredPlaces(FontRecord& record, HULEmbedFont& glyphs)
{
    LimitSubsetGlyphs(glyphs.glyphs);
    for (size_t i = record.places.Count(); i < glyphs.glyphs.size(); ++i)
        record.places.Add(glyphs.glyphs[i].glyphId, static_cast<int32_t>(i));
    DropDecidedSubset(record);
    FollowProgramGlyphs(record, 0, glyphs.glyphs);
}

void CGLADocManager::AddRegisteredPlaces(FontRecord& record, size_t first,
                                         const std::vector<HUL_DATA_FONT_GLYPH>& glyphs)
{
    // Places before `first` came with earlier pages (or the font's first use).
    const size_t end = std::min(first + glyphs.size(), kPdfMaxSubsetGlyphs);
    for (size_t i = std::max(record.places.Count(), first); i < end; ++i)
        record.places.Add(glyphs[i - first].glyphId, static_cast<int32_t>(i));
    DropDecidedSubset(record);
    FollowProgramGlyphs(record, first, glyphs);
}

void CGLADocManager::FollowProgramGlyphs(FontRecord& record, size_t first,
                                         const std::vector<HUL_DATA_FONT_GLYPH>& glyphs)
{
    if (!record.convertAhead)
        return;
    const size_t known = record.programGlyphs.size();
    if (known < first) {
        // Glyphs between were never handed out: the end converts them as before.
        record.convertAhead = false;
        std::vector<ttf::ProgramGlyph>().swap(record.programGlyphs);
        return;
    }
    const size_t end = std::min(first + glyphs.size(), kPdfMaxSubsetGlyphs);
    if (end <= known)
        return;
    const auto from = glyphs.begin() + static_cast<std::ptrdiff_t>(known - first);
    AppendProgramGlyphs(from, from + static_cast<std::ptrdiff_t>(end - known), record.programGlyphs);
    record.grownPage = pagesRead;
}

bool CGLADocManager::ConvertFontAhead()
{
    // The outlines first: what the end would convert. Then the fonts.
    for (const bool outlines : {true, false}) {
        for (const auto& [key, held] : fonts) {
            FontRecord& record = *held;
            if (!record.convertAhead)
                continue;
            const size_t glyphs = record.programGlyphs.size();
            const size_t converted = record.decidedOutlines.glyphs.size();
            // A font is written ahead once its glyphs have not grown for
            // kPdfSettledPages pages: one that grows on most pages would
            // be written again and again.
            const bool step = outlines ? converted < glyphs
                                       : converted == glyphs && record.aheadGlyphs != glyphs &&
                                             pagesRead - record.grownPage >= kPdfSettledPages;
            if (!step)
                continue;
            const PdfKernelFaceInTurns face(*record.face);
            const auto kind = static_cast<ttf::FontProgramKind>(record.programKind);
            bool done = false;
            try {
                if (outlines) {
                    // The glyphs the outlines hold and the step's, the others' copies kept.
                    std::vector<ttf::ProgramGlyph>& step = record.convertedGlyphs;
                    const auto from = [&record](size_t at) {
                        return record.programGlyphs.begin() + static_cast<std::ptrdiff_t>(at);
                    };
                    if (step.size() > converted)
                        step.resize(converted);
                    step.insert(step.end(), from(step.size()), from(std::min(glyphs, converted + kPdfGlyphsAStep)));
                    done = ttf::ConvertFontFaceOutlines(face, kind, step, &record.decidedOutlines);
                } else {
                    done = ttf::ConvertFontFaceToTrueType(face, kind, record.programGlyphs, &record.aheadSubset,
                                                          nullptr, &record.decidedOutlines);
                    record.aheadGlyphs = done ? glyphs : 0;
                }
            } catch (const std::bad_alloc&) {
                done = false;
            }
            if (!done) {
                // A glyph the end empties, or no memory: the end does the rest as before.
                record.convertAhead = false;
                std::vector<uint8_t>().swap(record.aheadSubset);
                record.aheadGlyphs = 0;
            }
            return true;
        }
    }
    return false;
}

uint32_t CGLADocManager::SubsetGlyphId(FontRecord& record, int32_t programGlyph)
{
    if (!record.program || programGlyph < 0)
        return 0;
    int32_t place = record.places.Find(programGlyph);
    if (place < 0 && record.placesPage != pagesRead) {
        // A glyph first shown on this page: the registry lists it since the page's data was read.
        record.placesPage = pagesRead;
        HULEmbedFont glyphs;
        if (RegisteredGlyphs(record.objectNumber, 0, &glyphs))
            AddRegisteredPlaces(record, glyphs);
        place = record.places.Find(programGlyph);
    }
    return place < 0 ? 0 : static_cast<uint32_t>(kPdfFirstSubsetGlyph + place);
}

bool CGLADocManager::ReadProgram(const FontRecord& record, HULEmbedFont* source) const
{
    // The kernel's registry lists the glyphs the pages showed, in first-use order.
    if (record.objectNumber <= 0 || !HUL_GetEmbedFont(document, record.objectNumber, kPdfMaxProgramBytes, source) ||
        source->programKind == 0 || source->glyphs.empty())
        return false;
    LimitSubsetGlyphs(source->glyphs);
    return true;
}

bool CGLADocManager::EmbedProgram(FontRecord& record, const HULEmbedFont& source, const std::vector<uint8_t>& subset,
                                  IQOBFontPackage* package)
{
    const std::vector<HUL_DATA_FONT_GLYPH>& used = source.glyphs;
    // Each character maps to the first glyph that showed it: sorted by
    // character, then glyph, the first pair of each character stays.
    std::vector<std::pair<int32_t, int32_t>> codeToGlyph;
    codeToGlyph.reserve(used.size());
    for (size_t i = 0; i < used.size(); ++i) {
        const uint32_t unicode = used[i].unicode;
        if (unicode == 0 || unicode >= 0x110000)
            continue;
        codeToGlyph.emplace_back(static_cast<int32_t>(unicode), static_cast<int32_t>(kPdfFirstSubsetGlyph + i));
    }
    std::sort(codeToGlyph.begin(), codeToGlyph.end());
    codeToGlyph.erase(std::unique(codeToGlyph.begin(), codeToGlyph.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      codeToGlyph.end());
    return FontSubsetEmbedder::EmbedSubset(package, record.font, subset, codeToGlyph);
}

void CGLADocManager::EmbedFonts()
{
    const bool subsetA = options && options->QUIRFileType == 2;
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    IQOBFontPackage* package = nullptr;
    std::vector<FontRecord*> used;
    for (const auto& [key, record] : fonts)
        if (record->font && !record->codes.empty())
            used.push_back(record.get());
    // The programs of the next fonts are read ahead, a few at a time, and
    // their subsets built by the picture pool (its threads kept for the book)
    // while this thread embeds the fonts before them in order.
    struct Ahead {
        ProgramSubset program;
        size_t ticket = 0;
        size_t bytes = 0;  // of the program read
        bool queued = false;
    };
    std::deque<std::unique_ptr<Ahead>> ahead;
    CPictureCoders* builders = nullptr;
    try {
        if (!pictureCoders)
            pictureCoders = std::make_unique<CPictureCoders>(jobThreads.subsetCoders);
        builders = pictureCoders.get();
        // A small job's subsets are short: they start few threads.
        builders->LimitThreads(jobThreads.subsetCoders);
    } catch (const std::exception&) {
        // This thread builds each subset itself.
    }
    // Every subset queued is through before the programs go.
    struct AheadScope {
        std::deque<std::unique_ptr<Ahead>>& ahead;
        CPictureCoders* builders;
        ~AheadScope()
        {
            for (const auto& waiting : ahead)
                if (waiting->queued)
                    builders->Wait(waiting->ticket);
        }
    } aheadScope{ahead, builders};
    const size_t mostAhead = std::max(kSubsetsAtOnce, builders != nullptr ? builders->Threads() : size_t(0));
    size_t aheadBytes = 0;
    size_t read = 0;  // the next font whose program is read
    for (size_t first = 0; first < used.size(); ++first) {
        for (; read < used.size() && ahead.size() < mostAhead && (ahead.empty() || aheadBytes < kSubsetBytesAhead);
             ++read) {
            if (!used[read]->program)
                continue;
            auto next = std::make_unique<Ahead>();
            ProgramSubset& program = next->program;
            program.read = ReadProgram(*used[read], &program.source);
            // The registry only appends: as many glyphs as at the decision are the same glyphs.
            FontRecord& record = *used[read];
            program.face = std::move(record.face);
            // Outlines converted ahead, and a font written ahead, serve the
            // glyphs they were made for, which the registry lists first.
            const size_t converted = record.decidedOutlines.glyphs.size();
            const bool followed = program.read && SameProgramGlyphs(record.programGlyphs, converted, program.source.glyphs);
            if (program.read && !followed && converted > record.decidedGlyphs)
                record.decidedOutlines.glyphs.resize(record.decidedGlyphs);
            if (program.read && !record.decidedSubset.empty() &&
                program.source.glyphs.size() == record.decidedGlyphs) {
                program.subset = std::move(record.decidedSubset);
                program.built = true;
            } else if (followed && !record.aheadSubset.empty() && record.aheadGlyphs == converted &&
                       program.source.glyphs.size() == converted) {
                program.subset = std::move(record.aheadSubset);
                program.built = true;
            } else if (program.read && record.decidedOutlines.glyphs.size() >= record.decidedGlyphs &&
                       record.decidedOutlines.glyphs.size() <= program.source.glyphs.size()) {
                program.kept = std::move(record.decidedOutlines);
            }
            std::vector<uint8_t>().swap(record.decidedSubset);
            std::vector<uint8_t>().swap(record.aheadSubset);
            std::vector<ttf::ProgramGlyph>().swap(record.programGlyphs);
            std::vector<ttf::ProgramGlyph>().swap(record.convertedGlyphs);
            ttf::ConvertedOutlines().glyphs.swap(record.decidedOutlines.glyphs);
            next->bytes = program.source.program.size();
            aheadBytes += next->bytes;
            Ahead* queued = next.get();
            ahead.push_back(std::move(next));
            // A program whose first use converted all its glyphs is only
            // written: this thread writes it when its font comes, as the
            // first use did before, rather than a pool thread started for it.
            const bool onlyWritten = program.kept.glyphs.size() == program.source.glyphs.size();
            if (builders != nullptr && program.read && !program.built && !onlyWritten) {
                try {
                    queued->ticket = builders->Submit([queued] { BuildSubset(queued->program); },
                                                      program.source.program.size());
                    queued->queued = true;
                } catch (const std::exception&) {
                    // Built on this thread when its font comes.
                }
            }
        }
        FontRecord* record = used[first];
        if (!package) {
            package = factory ? static_cast<IQOBFontPackage*>(factory->CreateObject(QOB_KIND_FONT_PACKAGE)) : nullptr;
            if (!package)
                return;
            builder->AddPublicResource(package);
        }
        if (record->program) {
            // Its texts carry the subset's glyph ids: no other face may stand in.
            std::unique_ptr<Ahead> done = std::move(ahead.front());
            ahead.pop_front();
            aheadBytes -= done->bytes;
            if (done->queued)
                builders->Wait(done->ticket);
            else
                BuildSubset(done->program);
            const ProgramSubset& program = done->program;
            if (!program.built || !EmbedProgram(*record, program.source, program.subset, package))
                ReportMessage("A font of the PDF document could not be embedded.", QUIR_MESSAGE_WARNING);
            continue;
        }
        if (!subsetA)
            continue;
        // Fonts without a usable program take the installed face that stands in for them.
        FontSubsetEmbedder embedder;
        embedder.Open(record->name.c_str(), options);
        int32_t index = 0;
        for (char16_t code : record->codes)
            embedder.AddCode(code, index++);
        if (!embedder.WriteEmbedded(package, record->font, builder->GetWorkingFolder().c_str()))
            ReportMessage("A font of the PDF document could not be embedded.", QUIR_MESSAGE_WARNING);
    }
}
