/*
 * Serializes a resource part as a Res element holding one element per group, with the members
 * inside. WriteResourcePart first asks CanWriteResourcePart, then goes through the groups in the
 * order of kGroupOrder. A group's kind comes from its first member, while each member picks its
 * element name and body writer by its own kind. The numeric kinds tie the tables together: a new
 * kind needs an entry in kGroupOrder, GroupName, MemberName and WriteMemberBody, or its groups are
 * refused or skipped.
 */
#include "serializers/ResourcePartWriter.h"

#include <memory>

#include "base/XmlWriter.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/Resources.h"
#include "model/QuirControls.h"
#include "serializers/AnimationWriters.h"
#include "serializers/CompositeWriters.h"
#include "serializers/ControlWriters.h"
#include "serializers/DrawParamWriters.h"
#include "serializers/FontWriters.h"
#include "serializers/ImageWriters.h"
#include "serializers/MediaWriters.h"
#include "serializers/PathWriter.h"
#include "serializers/ShadingWriters.h"
#include "serializers/TableWriter.h"
#include "serializers/TextUnitWriter.h"
#include "serializers/UnitWriters.h"
#include "shared/XmlHelpers.h"
#include "storage/TextFunctions.h"
#include "zem/ZemResult.h"

namespace {

// The order groups are written in, by the kind of their first member.
constexpr int32_t kGroupOrder[] = {7, 8, 9, 10, 11, 17, 16, 13, 19, 12, 14, 15, 21, 20, 18, 22};

// Kinds 9 and 10, 14 and 15, and 16 and 17 share a group element, so a group may mix the two. Null
// marks an unknown kind, which callers treat as not writable.
const char16_t* GroupName(int32_t kind)
{
    switch (kind) {
    case 7:
        return u"ColorSpaces";
    case 8:
        return u"DrawParams";
    case 9:
    case 10:
        return u"Fonts";
    case 11:
        return u"Scripts";
    case 12:
        return u"Texts";
    case 13:
        return u"Paths";
    case 14:
    case 15:
        return u"Images";
    case 16:
    case 17:
        return u"Media";
    case 18:
        return u"CompositeGraphicUnits";
    case 19:
        return u"Shadings";
    case 20:
        return u"Patterns";
    case 21:
        return u"Controls";
    case 22:
        return u"Tables";
    default:
        return nullptr;
    }
}

const char16_t* MemberName(const CQuirResourceObject& member)
{
    const int32_t kind = member.GetResourceType();
    switch (kind) {
    // For controls and shadings the kind is not enough; the element name depends on the concrete
    // object.
    case 21:
        return ControlElementName(static_cast<const CQuirControl&>(member).GetControlType());
    case 7:
        return u"ColorSpace";
    case 8:
        return u"DrawParam";
    case 9:
        return u"EmbeddedFontCluster";
    case 10:
        return u"Font";
    case 11:
        return u"Script";
    case 12:
        return u"Text";
    case 13:
        return u"Path";
    case 14:
        return u"ImageFileCluster";
    case 15:
        return u"Image";
    case 16:
        return u"Audio";
    case 17:
        return u"Video";
    case 18:
        return u"CompositeGraphicUnit";
    case 19:
        return ShadingElementName(static_cast<const CQuirShading&>(member));
    case 20:
        return u"Pattern";
    case 22:
        return u"Table";
    default:
        return nullptr;
    }
}

// An empty group, or one whose first entry is null, gives 0. That matches nothing in kGroupOrder,
// so the group is not written.
int32_t GroupKind(const CQuirResourceGroup& group)
{
    return group.Items.empty() || !group.Items.front() ? 0 : group.Items.front()->GetResourceType();
}

// Called between a member's start and end tags, with the start tag still open for attributes. The
// casts rely on GetResourceType naming the member's real class.
int32_t WriteMemberBody(IXmlWriter* writer, CQuirResourceObject& member, const CQuirFileContext* context,
                        const CWideString& baseFolder, int32_t subset, int32_t version)
{
    switch (member.GetResourceType()) {
    case 7:
        return WriteColorSpaceElement(writer, static_cast<CQuirColorSpace&>(member), context);
    case 8:
        return WriteDrawParamElement(writer, static_cast<CQuirDrawParam&>(member), context, version);
    case 9:
        return WriteFontClusterElement(static_cast<CQuirEmbeddedFontCluster&>(member), writer, baseFolder);
    case 10:
        return WriteFontElement(static_cast<CQuirFont&>(member), writer, subset, version, baseFolder);
    case 11:
        return WriteScriptContent(static_cast<CQuirScript&>(member), writer, subset, version);
    // The common unit attributes are written here, before the text's own body, while the start tag
    // can still take them.
    case 12: {
        auto& text = static_cast<CQuirTextUnit&>(member);
        const int32_t code = WriteGraphicAttributes(writer, text, context);
        return code != 0 ? code : WriteTextUnitElement(text, writer, subset, version);
    }
    case 13:
        return WritePathElement(writer, static_cast<CQuirPath&>(member), context, subset, version);
    case 14:
        return WriteImageFileClusterElement(writer, static_cast<CQuirImageFileCluster&>(member), context,
                                            baseFolder);
    case 15:
        return WriteImageElement(writer, static_cast<CQuirImage&>(member), context, baseFolder, subset, version);
    case 16:
        return WriteAudioElement(writer, static_cast<CQuirAudio&>(member), context, subset, version);
    case 17:
        return WriteVideoElement(writer, static_cast<CQuirVideo&>(member), context, subset, version);
    case 18:
        return WriteCompositeUnitElement(writer, static_cast<CQuirCompositeGraphicUnit&>(member), context, subset,
                                         version);
    case 19:
        return WriteShadingElement(writer, static_cast<CQuirShading&>(member), context, subset, version);
    case 20:
        return WritePatternElement(writer, static_cast<CQuirPattern&>(member), context, subset, version);
    case 21:
        return WriteControlElement(writer, static_cast<CQuirControl&>(member), context, subset, version);
    case 22:
        return WriteTableElement(writer, static_cast<CQuirTable&>(member), context, subset, version);
    default:
        return ZEM_E_PENDING;
    }
}

int32_t WriteGroup(IXmlWriter* writer, CQuirResourceGroup& group, const CQuirFileContext* context,
                   const CWideString& baseFolder, int32_t subset, int32_t version)
{
    const int32_t kind = GroupKind(group);
    const char16_t* name = GroupName(kind);
    // Tested before any tag is opened, as are the target rules below, so a group left out leaves
    // no empty element behind.
    if (!name)
        return ZEM_E_PENDING;
    // Controls are held by QUIR_Full from 1.1 on, media outside QUIR_A and
    // scripts by QUIR_Full 1.2 only; what places or runs them is left out for
    // other targets.
    if (kind == 21 && (subset != 16 || version < 0x101))
        return ZEM_OK;
    // The whole group goes, whether its first member is audio or video.
    if ((kind == 16 || kind == 17) && subset == 1)
        return ZEM_OK;
    // An exact match on the version: scripts are left out for 0x101 as well.
    if (kind == 11 && (subset != 16 || version != 0x102))
        return ZEM_OK;
    // Tables are held from 1.1 outside QUIR_A; the page objects placing them
    // stay, so the part is refused there.
    if (kind == 22 && (subset == 1 || version < 0x101))
        return ZEM_E_PENDING;
    // From here a nonzero code skips all further writing and is returned as it is, leaving the
    // open elements unclosed.
    int32_t code = writer->StartElement(name);
    for (const auto& member : group.Items) {
        if (code != 0)
            break;
        // Null entries are passed over and do not fail the part.
        if (!member)
            continue;
        const char16_t* memberName = MemberName(*member);
        if (!memberName)
            return ZEM_E_PENDING;
        code = writer->StartElement(memberName);
        if (code == 0)
            code = WriteMemberBody(writer, *member, context, baseFolder, subset, version);
        if (code == 0)
            code = writer->EndElement(memberName);
    }
    if (code == 0)
        code = writer->EndElement(name);
    return code;
}

}  // namespace

// Checks every member and group name before the first byte is written, so an unknown kind is found
// without leaving half a part in the stream. It does not look at the target; WriteGroup may still
// refuse tables.
bool CanWriteResourcePart(const CQuirResourcePart& part)
{
    const CQuirResPart* content = part.GetContent();
    if (part.IsLoadFailed() || !content)
        return false;
    for (const auto& group : content->Groups) {
        if (!group)
            continue;
        for (const auto& member : group->Items)
            if (member && !MemberName(*member))
                return false;
        // Kind 0 is accepted here because such a group is skipped when writing.
        const int32_t kind = GroupKind(*group);
        if (kind != 0 && !GroupName(kind))
            return false;
    }
    return true;
}

// Answers with the first loss found, not a full list, and null when none is found. Only texts,
// paths and tables are examined. The part is not const because checking a path may compile it.
const char16_t* ResourcePartDrawingLeftOut(CQuirResourcePart& part, int32_t subset, int32_t version)
{
    CQuirResPart* content = part.GetContent();
    if (!content)
        return nullptr;
    for (const auto& group : content->Groups) {
        if (!group)
            continue;
        for (const auto& member : group->Items) {
            // A null member gets kind 0 and so fails every test below, which keeps the casts from
            // touching it.
            const int32_t kind = member ? member->GetResourceType() : 0;
            const char16_t* lost = nullptr;
            if (kind == 12)
                lost = TextUnitDrawingLeftOut(static_cast<CQuirTextUnit&>(*member), subset, version);
            else if (kind == 13)
                lost = PathDrawingLeftOut(static_cast<CQuirPath&>(*member), subset, version);
            else if (kind == 22 && (subset == 1 || version < 0x101))
                lost = u"tables";
            if (lost)
                return lost;
        }
    }
    return nullptr;
}

// Unlike the page's own part, this needs no load call here: a part without content is refused by
// the check below. On an error the stream may hold unfinished XML and must not be stored.
int32_t WriteResourcePart(IEosStream* stream, CQuirResourcePart& part, int32_t subset, int32_t version)
{
    if (!stream)
        return ZEM_E_INVALID_ARG;
    if (!CanWriteResourcePart(part))
        return ZEM_E_PENDING;
    // The dereference relies on CanWriteResourcePart having refused a part without content.
    CQuirResPart& content = *part.GetContent();
    std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(stream));
    if (!writer)
        return ZEM_E_NO_MEMORY;
    IXmlWriter* w = writer.get();
    // BaseLoc has to follow the start tag at once, before any group opens a child element.
    if (w->StartDocument(nullptr) != 0 || w->StartElement(u"Res") != 0 ||
        WriteAttributeString(w, u"BaseLoc", content.BaseLoc) != 0)
        return ZEM_E_FAIL;
    const CQuirFileContext* context = part.GetFileContext();
    // Item names resolve against the part's folder of files, else its own folder.
    CWideString baseFolder = GetBaseFolder(&part);
    if (baseFolder.IsEmpty())
        GetParentPath(baseFolder, part.GetPartPath());
    // One pass over all groups per kind. Groups whose first kinds are 13, 7, 13 come out as 7, 13,
    // 13, and the two of kind 13 keep their order in the list.
    for (int32_t kind : kGroupOrder) {
        for (const auto& group : content.Groups) {
            if (!group || GroupKind(*group) != kind)
                continue;
            // Codes from member writers are passed on unchanged, so the caller can tell a refused
            // target from a writer failure.
            if (int32_t code = WriteGroup(w, *group, context, baseFolder, subset, version); code != 0)
                return code;
        }
    }
    if (w->EndElement(u"Res") != 0 || w->EndDocument() != 0)
        return ZEM_E_FAIL;
    return ZEM_OK;
}
