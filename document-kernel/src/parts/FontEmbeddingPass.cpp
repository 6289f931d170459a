/*
 * Embeds, for the time a document is written, a subset of the face behind each font resource that
 * has no embedded font. Run gathers the characters and glyph indices used by the document's and
 * pages' text, refuses with ZEM_E_PENDING and a reason what it cannot handle, then builds a
 * one-entry cluster per font and links it into the font's group. The cluster streams collect in
 * m_items under their package paths. The model is changed in place, so Restore, which the
 * destructor also runs, must undo it while the document's fonts and groups still exist.
 */
#include "parts/FontEmbeddingPass.h"

#include <algorithm>
#include <map>
#include <new>

#include "base/EosStream.h"
#include "base/RWLock.h"
#include "fonts/FontCache.h"
#include "fonts/FontEmbedding.h"
#include "fonts/FontResources.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "package/ResCluster.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "serializers/ResourcePartWriter.h"
#include "serializers/SerializationFrame.h"
#include "storage/TextFunctions.h"
#include "text/TextRuns.h"
#include "zem/QuirIds.h"
#include "zem/ZemResult.h"

namespace {

// Font ID -> the characters its text units show and the glyph indices they
// draw by, over every part of a container. The parts holding text drawn by
// glyph index go to `byGlyph` under the font: they are written with the
// subset's numbering.
void CollectUsedChars(CQuirResourceContainer* container, std::map<int32_t, QuirFaceUsage>& used,
                      std::map<int32_t, std::vector<CQuirResourcePart*>>& byGlyph)
{
    for (int32_t i = 0; container && i < container->GetPartCount(); ++i) {
        CQuirResourcePart* part = container->PartAt(i);
        CQuirResPart* content = part ? part->GetContent() : nullptr;
        if (!content)
            continue;
        for (const auto& group : content->Groups) {
            if (!group)
                continue;
            for (const auto& member : group->Items) {
                if (!member || member->GetResourceType() != QUIR_RES_TEXT)
                    continue;
                auto& unit = static_cast<CQuirTextUnit&>(*member);
                // The entry is made even if the unit turns out to hold no characters.
                QuirFaceUsage& usage = used[unit.Font];
                for (const auto& code : unit.TextCode) {
                    if (!code)
                        continue;
                    for (const CQuirTextCodeItem& item : code->Items)
                        if (item.Kind == 0)
                            AddUsedChars(usage, item.Text.GetText(), size_t(std::max(item.Text.GetLength(), 0)));
                }
                // The writer writes the runs' clusters: their glyph indices are the ones used.
                EnsureTextRuns(unit, nullptr);
                bool glyphs = false;
                for (const TextRun* run = unit.FirstRun.get(); run; run = run->next.get())
                    for (const GlyphCluster& cluster : run->clusters)
                        for (int32_t g = 0; g < cluster.count; ++g) {
                            // A cluster of one glyph keeps it in `single`, a larger one in
                            // `entries`: count 1 reads `single`, count 3 reads entries[0] to
                            // entries[2].
                            const GlyphEntry& entry = cluster.count == 1 ? cluster.single : cluster.entries[g];
                            // Index 0 is not counted as a used glyph. A unit whose glyphs are all
                            // 0 therefore does not make its part one that needs renumbering.
                            if (entry.glyph != 0) {
                                AddUsedGlyph(usage, uint32_t(entry.glyph));
                                glyphs = true;
                            }
                        }
                // A part is listed once per font, however many of its units draw by glyph index.
                auto& parts = byGlyph[unit.Font];
                if (glyphs && std::find(parts.begin(), parts.end(), part) == parts.end())
                    parts.push_back(part);
            }
        }
    }
}

// The path of the first part of a container holding a font without an
// embedded font; empty when none does.
std::u16string FirstUnembeddedFontPart(CQuirResourceContainer* container)
{
    // Stops at the first such font; a null container gives the empty path.
    for (int32_t i = 0; container && i < container->GetPartCount(); ++i) {
        const CQuirResourcePart* part = container->PartAt(i);
        if (!part || !part->GetContent())
            continue;
        for (const auto& group : part->GetContent()->Groups) {
            if (!group)
                continue;
            for (const auto& member : group->Items)
                if (member && member->GetResourceType() == QUIR_RES_FONT &&
                    !static_cast<const CQuirFont&>(*member).EmbeddedFont)
                    return part->GetPartPath().GetText();
        }
    }
    return {};
}

// The subset of the face `font` draws with, as a one-entry cluster stream,
// and where the glyph indices its text draws by went.
int32_t SubsetCluster(CZemFontCache& cache, CQuirFont& font, QuirFaceUsage usage, std::unique_ptr<IEosStream>& out,
                      std::map<uint32_t, uint32_t>& glyphMap)
{
    // A font no text shows still needs a face: its space.
    if (usage.usedCodes.empty())
        usage.usedCodes.insert(0x20);
    // `usage` is the caller's data by value, so the added space and the face chosen below stay
    // local to this call.
    ZemFontRequest request;
    MakeFontRequest(request, &font);
    request.size = 12;
    {
        // Drawing takes the codes the font's face lacks from a default face:
        // the subset comes from the face that draws most of the codes, the
        // font's own first. Glyph indices name glyphs of the font's own face.
        RWLockScope lock(cache.GetLock(), RWLockExclusive);
        // Starting at -1 lets a face that covers none of the codes still be taken; `best` stays
        // negative only if no face could be selected at all.
        int64_t best = -1;
        // Must be called right after a selection, because the file query and CharToGlyph work on
        // the cache's current face. The exclusive lock spans all the selections and queries, so
        // another user of the lock cannot switch the face in between.
        auto consider = [&](bool selected) {
            CWideString path;
            int32_t faceIndex = 0;
            if (!selected || cache.GetCurrentFaceFile(path, faceIndex) != 0)
                return;
            const int64_t covered = std::count_if(usage.usedCodes.begin(), usage.usedCodes.end(),
                                                  [&](uint32_t code) { return cache.CharToGlyph(code, false, nullptr) != 0; });
            // Only a strictly better face replaces the earlier one. With 50 codes, if the font's
            // own face covers 40, the GB default 40 and the ANSI default 45, the own face survives
            // the tie and then loses to the ANSI one.
            if (covered > best) {
                best = covered;
                usage.path = path;
                usage.faceIndex = faceIndex;
            }
        };
        consider(cache.SelectFont(request) == 0);
        const int64_t all = int64_t(usage.usedCodes.size());
        // A default face is tried only while codes are missing, and not at all when glyph indices
        // are used, since those would name different glyphs in another face.
        if (best < all && usage.usedGlyphs.empty())
            consider(cache.SelectFontById(CZemFontCache::DefaultGbFontId()));
        if (best < all && usage.usedGlyphs.empty())
            consider(cache.SelectFontById(CZemFontCache::DefaultAnsiFontId()));
        if (best < 0)
            return ZEM_E_FAIL;
    }
    usage.fontId = font.ID;
    // The entry number in the cluster; Run sets FontFileEx.Index to the same 1, and the two must
    // agree.
    usage.number = 1;
    CFontClusterStore store;
    std::vector<std::map<uint32_t, uint32_t>> glyphMaps;
    int32_t code = BuildFontCluster({&usage}, store, &glyphMaps);
    if (code != 0)
        return code;
    // One usage went in, so exactly one glyph map must come back.
    if (glyphMaps.size() != 1)
        return ZEM_E_FAIL;
    glyphMap = std::move(glyphMaps.front());
    IEosStream* raw = nullptr;
    if (CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw) != EOS_OK || !raw)
        return ZEM_E_NO_MEMORY;
    // Owned by `out` before writing, so the error returns below do not leak the stream.
    out.reset(raw);
    if ((code = store.Write(raw)) != 0)
        return code;
    // Reopened for reading, so the stream is handed on ready to be read rather than written.
    return raw->Open(EOS_MODE_READ) == EOS_OK ? 0 : ZEM_E_FAIL;
}

std::u16string DecimalText(int32_t value)
{
    std::u16string text;
    // Digits and the minus sign are ASCII, so widening each char gives correct UTF-16.
    const std::string digits = std::to_string(value);
    return text.assign(digits.begin(), digits.end());
}

}  // namespace

CQuirFontEmbeddingPass::~CQuirFontEmbeddingPass() { Restore(); }

// May be called repeatedly: the lists are emptied, so a later call, such as the destructor's,
// finds nothing to undo.
void CQuirFontEmbeddingPass::Restore()
{
    // The context holds a pointer to this object's map, so it is withdrawn before the map is
    // cleared or destroyed. A map set by someone else is left in place.
    if (m_context && m_context->GetGlyphRenumbering() == &m_renumbering)
        m_context->SetGlyphRenumbering(nullptr);
    m_context = nullptr;
    m_renumbering.clear();
    m_glyphParts.clear();
    for (auto it = m_added.rbegin(); it != m_added.rend(); ++it) {
        // The font drops its embedded font first, then erasing the cluster from the group destroys
        // it. The cluster is found by address, as its position is not recorded.
        it->font->EmbeddedFont.reset();
        auto& items = it->group->Items;
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const auto& member) { return member.get() == it->cluster; }),
                    items.end());
    }
    m_added.clear();
}

// Returns 0 on success, also when there is nothing to embed. On an error partway through, fonts
// already handled stay changed until Restore runs. `missing` must come in empty, because any text
// in it ends the run with ZEM_E_PENDING.
int32_t CQuirFontEmbeddingPass::Run(CQuirDocument& document, std::u16string& missing)
{
    CQuirFileContext* context = document.GetFileContext();
    CQuirResourceContainer* resources = document.GetResourceContainer();
    if (!context)
        return ZEM_E_FAIL;
    try {
        std::map<int32_t, QuirFaceUsage> used;
        std::map<int32_t, std::vector<CQuirResourcePart*>> byGlyph;
        CollectUsedChars(resources, used, byGlyph);
        int32_t count = 0;
        // If the call leaves `count` alone, it stays 0 and no page is visited. Pages are numbered
        // from 1.
        document.GetPageCount(&count);
        for (int32_t number = 1; number <= count; ++number) {
            IQuirPage* fetched = document.GetPage(number);
            if (!fetched)
                continue;
            auto* page = static_cast<CQuirPage*>(fetched);
            CQuirResourceContainer* own = page->GetResourceContainer();
            CollectUsedChars(own, used, byGlyph);
            // A page's own fonts would go into a part the page holds only while loaded.
            const std::u16string pageFont = FirstUnembeddedFontPart(own);
            // Only the first page font found is named, though the loop still goes through the
            // remaining pages.
            if (!pageFont.empty() && missing.empty())
                missing = u"the embedding of page fonts (" + pageFont + u")";
            document.ReleasePageObject(fetched);
        }
        // Returned before any font or group has been altered.
        if (!missing.empty())
            return ZEM_E_PENDING;

        // The fonts to embed, by ID, with their part and group.
        struct Target {
            CQuirFont* font;
            CQuirResourcePart* part;
            CQuirResourceGroup* group;
        };
        // Targets are collected before anything is inserted, since adding a cluster to a group
        // while walking its items would invalidate the iteration. The pointers name the objects
        // themselves, not their slots, so they survive the later inserts.
        std::map<int32_t, Target> targets;
        for (int32_t i = 0; resources && i < resources->GetPartCount(); ++i) {
            CQuirResourcePart* part = resources->PartAt(i);
            CQuirResPart* content = part ? part->GetContent() : nullptr;
            if (!content)
                continue;
            for (auto& group : content->Groups) {
                if (!group)
                    continue;
                for (auto& member : group->Items) {
                    if (!member || member->GetResourceType() != QUIR_RES_FONT ||
                        static_cast<CQuirFont&>(*member).EmbeddedFont)
                        continue;
                    // The new cluster has to be written into this part, so a part that can't be
                    // written ends the run.
                    if (!CanWriteResourcePart(*part)) {
                        missing = u"the writers of a resource part holding a font to embed (" +
                                  std::u16string(part->GetPartPath().GetText()) + u")";
                        return ZEM_E_PENDING;
                    }
                    // emplace keeps the first font found under an ID; a later one with the same ID
                    // is not added.
                    targets.emplace(member->ID, Target{static_cast<CQuirFont*>(member.get()), part, group.get()});
                }
            }
        }
        if (targets.empty())
            return 0;
        CZemFontCache* cache = context->GetFontCache();
        if (!cache)
            return ZEM_E_FAIL;
        for (auto& [id, target] : targets) {
            // Text drawn by glyph index is written with the subset's numbering,
            // so no part holding it may be carried as stored.
            const std::vector<CQuirResourcePart*>& glyphParts = byGlyph[id];
            for (CQuirResourcePart* part : glyphParts) {
                if (!CanWriteResourcePart(*part)) {
                    missing = u"the writers of a resource part holding text drawn by glyph index in a font to embed (" +
                              std::u16string(part->GetPartPath().GetText()) + u")";
                    return ZEM_E_PENDING;
                }
            }
            std::unique_ptr<IEosStream> stream;
            std::map<uint32_t, uint32_t> glyphMap;
            // For a font that no text uses, used[id] creates an empty usage, and the subset then
            // holds just the space.
            int32_t code = SubsetCluster(*cache, *target.font, used[id], stream, glyphMap);
            if (code != 0)
                return code;
            // Only fonts with text drawn by glyph index need a renumbering. If, say, glyph 812
            // became glyph 5 in the subset, such text has to be written with 5. The paths of the
            // parts concerned are kept in m_glyphParts.
            if (!glyphParts.empty()) {
                m_renumbering[id] = std::move(glyphMap);
                for (CQuirResourcePart* part : glyphParts)
                    m_glyphParts.insert(part->GetPartPath().GetText());
            }
            auto cluster = std::make_unique<CQuirEmbeddedFontCluster>();
            cluster->ID = context->NewObjectID();
            if (cluster->ID == 0)
                return ZEM_E_FAIL;  // no object ID left
            cluster->SetFileContext(context);
            // Named as the conversion core names clusters, in the part's resource folder.
            std::u16string folder = GetBaseFolder(target.part).GetText();
            // Without a base folder the part's own parent folder is used, ending in a slash: a
            // parent of "Doc_0" becomes "Doc_0/".
            if (folder.empty()) {
                CWideString parent;
                GetParentPath(parent, target.part->GetPartPath());
                folder = parent.GetText();
                if (folder.empty() || folder.back() != u'/')
                    folder += u'/';
            }
            // The name carries the ID from FinalObjectId, which may differ from the one just
            // assigned. Folder "Doc_0/Res/" and final ID 57 give
            // "Doc_0/Res/EmbeddedFontCluster_57.efc".
            const std::u16string path =
                folder + u"EmbeddedFontCluster_" + DecimalText(FinalObjectId(cluster->ID, context)) + u".efc";
            cluster->BaseLoc = CWideString(path.c_str());
            auto embedded = std::make_unique<CQuirEmbeddedFont>();
            embedded->Base.FontName = target.font->FontName;
            embedded->Base.FamilyName = target.font->FamilyName;
            embedded->Base.Italic = target.font->Italic;
            embedded->Base.Weight = target.font->Weight;
            embedded->FontFileEx.BaseRef = cluster->ID;
            embedded->FontFileEx.Index = 1;
            // Clusters lead the group, so they are read before the fonts naming them.
            auto& items = target.group->Items;
            // Finds the first item that is not a cluster, so the new one goes behind those already
            // leading. In a group of one cluster and two fonts it lands at index 1. A null slot
            // also ends the search.
            const auto at = std::find_if(items.begin(), items.end(), [](const auto& member) {
                return !member || member->GetResourceType() != QUIR_RES_EMBEDDED_FONT_CLUSTER;
            });
            // Taken before the move, which empties `cluster`; Restore needs this address to find
            // the object again.
            CQuirEmbeddedFontCluster* raw = cluster.get();
            items.insert(at, std::move(cluster));
            target.font->EmbeddedFont = std::move(embedded);
            // The cluster reference is written through the context's ID mapping.
            if (!target.font->GetFileContext())
                target.font->SetFileContext(context);
            m_added.push_back({target.group, raw, target.font});
            // The path equals the cluster's BaseLoc, so the stream has to be stored under it for
            // the reference to resolve.
            m_items.push_back({path, std::move(stream)});
        }
        // The context gets the map only after all fonts succeeded, so a run that fails in the loop
        // leaves the context's renumbering untouched. m_context is what lets Restore withdraw it.
        if (!m_renumbering.empty()) {
            m_context = context;
            context->SetGlyphRenumbering(&m_renumbering);
        }
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    return 0;
}
