// The actions, timeline and annotation elements of pages, outline entries,
// the document root and graphic units, through their element writers.
#include "serializers/PageExtrasWriters.h"

#include "model/QuirAnimations.h"

#include "serializers/ActionWriters.h"
#include "serializers/AnimationWriters.h"
#include "serializers/AnnotWriter.h"
#include "zem/ZemResult.h"

int32_t WritePageActionsElement(IXmlWriter* writer, const CQuirActions& actions, CQuirFileContext& context,
                                const char16_t*, int32_t subset, int32_t version)
{
    return WriteActionsElement(&actions, writer, subset, version, &context);
}

int32_t WritePageTimeLineElement(IXmlWriter* writer, const CQuirTimeLine& timeline, CQuirFileContext&,
                                 const char16_t*, int32_t subset, int32_t version)
{
    // A timeline the page editor made and nothing filled has no element form
    // (a TimeLine holds at least one Animation): it is left out.
    if (subset == 1 || version < 0x102 || timeline.Animation.empty())
        return 0;
    return WriteTimeLineElement(&timeline, writer, subset, version);
}

int32_t WriteOutlineActionsElement(IXmlWriter* writer, const CQuirActions& actions, CQuirFileContext& context,
                                   const char16_t*, int32_t, int32_t subset, int32_t version)
{
    return WriteActionsElement(&actions, writer, subset, version, &context);
}

// The document's own actions are not part of QUIR_A.
int32_t WriteDocumentActionsElement(IXmlWriter* writer, const CQuirActions& actions, CQuirFileContext& context,
                                    const char16_t*, int32_t subset, int32_t version)
{
    if (subset == 1)
        return writer ? ZEM_OK : ZEM_E_INVALID_ARG;
    return WriteActionsElement(&actions, writer, subset, version, &context);
}

int32_t WriteUnitActionsContent(IXmlWriter* writer, const CQuirActions& actions, const CQuirFileContext* context,
                                int32_t subset, int32_t version)
{
    return WriteActions(actions, writer, subset, version, context);
}

int32_t WriteUnitAnnotContent(IXmlWriter* writer, const CQuirAnnot& annot, int32_t subset)
{
    return WriteAnnotContent(annot, writer, subset);
}
