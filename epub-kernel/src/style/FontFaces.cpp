/*
 * Maps the family names of a font group to shared face objects in the book, creating families and
 * faces on first use. Each name is normalised, looked up in the registry and matched by style and
 * weight; the face found or made then takes the rule's files or borrows those of a sibling.
 * Families own their faces, while groups hold plain pointers to them, so the registry must outlive
 * the groups.
 */
#include "style/FontFaces.h"

#include "package/BookModel.h"
#include "style/StyleRecord.h"
#include "style/Vocabulary.h"

#include <algorithm>
#include <new>

namespace {

// Style 2 matches only itself, while other values are interchangeable: 0 and 1 match, 0 and 2 do
// not.
bool StylesCompatible(int32_t a, int32_t b)
{
    return a == b || (a != 2 && b != 2);
}

// A weight of 0, the field's default, counts as 400; otherwise weights must be equal, so 0 does
// not match 700.
bool WeightsMatch(int32_t a, int32_t b)
{
    return a == b || (a == 400 && b == 0) || (a == 0 && b == 400);
}

// The limit is exclusive: 600 is still not bold, and neither is an unset 0.
bool Bold(int32_t weight)
{
    return weight > 600;
}

// Leading blanks dropped, inner and trailing runs of blanks one space, soft hyphens gone.
CWideString NormalisedFamily(const CWideString& name)
{
    std::u16string out;
    bool started = false, blank = false;
    for (const char16_t* p = name.GetText(); *p; ++p) {
        if (*p <= 0x20) {
            // Before the first kept character this stays false, which is what drops leading
            // blanks.
            blank = started;
            continue;
        }
        // The pending blank is left alone, so blanks on both sides of a soft hyphen still make one
        // space.
        if (*p == 0xAD)
            continue;
        if (blank)
            out.push_back(u' ');
        blank = false;
        started = true;
        out.push_back(*p);
    }
    if (blank)
        out.push_back(u' ');
    return CWideString(out.c_str());
}

}  // namespace

void ResolveFontFaces(EKBookModel* book, EKFontGroup* group, const std::vector<ManifestItem*>* files, bool promote)
{
    if (!book || !group)
        return;
    // Taken before the loop, because the loop itself adds faces. A group that starts empty gets a
    // face for every name, not just the first.
    const bool hadFaces = !group->faces.empty();
    for (const CWideString& name : group->families) {
        try {
            int32_t generic = 0;
            LookupCssWord(TextRange(name.GetText()), EK_CSS_GENERIC_FAMILIES, &generic);
            // An entry left null by a failed allocation is filled by the check below on a later
            // call.
            std::unique_ptr<EKFontFamily>& family = book->fontFamilies[NormalisedFamily(name)];
            if (!family) {
                family = std::make_unique<EKFontFamily>();
                family->name = NormalisedFamily(name);
            }
            EKFontFace* face = nullptr;
            for (const auto& candidate : family->faces)
                if (StylesCompatible(candidate->style, group->style) && WeightsMatch(candidate->weight, group->weight)) {
                    face = candidate.get();
                    break;
                }
            if (!face) {
                auto made = std::make_unique<EKFontFace>();
                made->id = book->NextId();
                // Points into the text of the family's own name, so that name must not change once
                // a face exists.
                made->familyName = family->name.GetText();
                made->generic = generic;
                made->style = group->style;
                made->weight = group->weight;
                made->family = family.get();
                face = made.get();
                family->faces.push_back(std::move(made));
            }
            if (!hadFaces)
                group->faces.push_back(face);
            if (files) {
                // Files of a rule replace earlier ones, so the last rule for a face wins.
                face->files = *files;
            } else if (face->files.empty()) {
                // A face without files copies those of a sibling with the same boldness,
                // preferring a compatible style and then accepting any. A 300 face can borrow from
                // a 400 one, but a 700 face cannot.
                const EKFontFace* lender = nullptr;
                for (const auto& other : family->faces)
                    if (!other->files.empty() && Bold(other->weight) == Bold(face->weight) &&
                        StylesCompatible(other->style, face->style)) {
                        lender = other.get();
                        break;
                    }
                if (!lender)
                    for (const auto& other : family->faces)
                        if (!other->files.empty() && Bold(other->weight) == Bold(face->weight)) {
                            lender = other.get();
                            break;
                        }
                if (lender)
                    face->files = lender->files;
            }
            face->hasFiles = face->hasFiles || !face->files.empty();
            if (promote && !group->faces.empty() && group->faces.front() != face)
                group->faces.insert(group->faces.begin(), face);
        } catch (const std::bad_alloc&) {
            // Running out of memory gives up this name only; the remaining names are still tried.
            continue;
        }
    }
}
