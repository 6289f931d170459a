/*
 * Writes an outline tree depth first, in document order. The list function opens one element per
 * child and the entry function fills it, then calls the list function again for the nested
 * entries, so recursion is as deep as the outline. One walk object is passed by reference through
 * all levels and carries the target and the running count of entries with actions. The parent
 * given by the caller is not written itself.
 */
#include "serializers/OutlineWriter.h"

#include "base/ValueArray.h"
#include "base/XmlWriter.h"
#include "model/QuirDocModel.h"
#include "serializers/PageExtrasWriters.h"
#include "shared/XmlHelpers.h"
#include "zem/ZemResult.h"

namespace {

struct OutlineWalk {
    IXmlWriter* writer;
    CQuirFileContext& context;
    const char16_t* rootPath;
    int32_t subset;
    int32_t version;
    int32_t actionsSeen = 0;  // entries with actions written so far, in document order
};

int32_t WriteOutlineList(OutlineWalk& walk, const CQuirOutlineElem& parent);

int32_t WriteOutlineElem(OutlineWalk& walk, const CQuirOutlineElem& entry)
{
    IXmlWriter* writer = walk.writer;
    if (entry.Title.IsEmpty())
        return 1250;
    if (WriteAttributeString(writer, u"Title", entry.Title) != 0)
        return ZEM_E_FAIL;
    // The value 1 writes no attribute; 0 gives "false".
    if (entry.Expanded != 1 && WriteAttributeText(writer, u"Expanded", entry.Expanded ? u"true" : u"false") != 0)
        return ZEM_E_FAIL;
    // Only a 1.0 target gets the colour element; for later versions it is left out. As a child
    // element it must come after the attributes above.
    if (walk.version == 0x100 && entry.TextColor && entry.TextColor->Value) {
        CWideString color;
        entry.TextColor->Value->FormatColor(color);
        if (writer->StartElement(u"TextColor") != 0 || WriteAttributeString(writer, u"Value", color) != 0 ||
            writer->EndElement(u"TextColor") != 0)
            return ZEM_E_FAIL;
    }
    // The style is kept, so that nothing read is dropped.
    if (entry.TextStyle && !entry.TextStyle->IsEmpty() && WriteTextElement(writer, u"TextStyle", *entry.TextStyle) != 0)
        return ZEM_E_FAIL;
    if (entry.Actions) {
        // The count is passed before it is raised: if the first and third of three entries have
        // actions, they get 0 and 1. Actions are written before the nested entries, so a parent
        // has a lower number than its descendants.
        const int32_t code = WriteOutlineActionsElement(writer, *entry.Actions, walk.context, walk.rootPath,
                                                        walk.actionsSeen++, walk.subset, walk.version);
        if (code != 0)
            return code;
    }
    return WriteOutlineList(walk, entry);
}

int32_t WriteOutlineList(OutlineWalk& walk, const CQuirOutlineElem& parent)
{
    for (const auto& child : parent.OutlineElem) {
        if (!child)
            continue;
        // The first non-zero code skips the remaining steps and ends the walk, leaving the element
        // open.
        int32_t code = walk.writer->StartElement(u"OutlineElem");
        if (code == 0)
            code = WriteOutlineElem(walk, *child);
        if (code == 0)
            code = walk.writer->EndElement(u"OutlineElem");
        if (code != 0)
            return code;
    }
    return ZEM_OK;
}

}  // namespace

int32_t WriteOutlineChildren(IXmlWriter* writer, const CQuirOutlineElem& parent, CQuirFileContext& context,
                             const char16_t* rootPath, int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    OutlineWalk walk{writer, context, rootPath, subset, version};
    return WriteOutlineList(walk, parent);
}
