// The page's actions and timeline carried as stored; a unit's actions and
// annotation wait for their writers (7).
#include "serializers/PageExtrasWriters.h"

#include "serializers/StoredElementReplay.h"
#include "zem/ZemResult.h"

int32_t WritePageActionsElement(IXmlWriter* writer, const CQuirActions&, CQuirFileContext& context,
                                const char16_t* partPath, int32_t, int32_t)
{
    return ReplayStoredElement(writer, context, partPath, u"Page/Actions");
}

int32_t WritePageTimeLineElement(IXmlWriter* writer, const CQuirTimeLine&, CQuirFileContext& context,
                                 const char16_t* partPath, int32_t subset, int32_t version)
{
    if (subset == 1 || version < 0x102)
        return 0;
    return ReplayStoredElement(writer, context, partPath, u"Page/TimeLine");
}

int32_t WriteOutlineActionsElement(IXmlWriter* writer, const CQuirActions&, CQuirFileContext& context,
                                   const char16_t* rootPath, int32_t occurrence, int32_t, int32_t)
{
    return ReplayStoredChild(writer, context, rootPath, u"OutlineElem", u"Actions", occurrence);
}

int32_t WriteDocumentActionsElement(IXmlWriter* writer, const CQuirActions&, CQuirFileContext& context,
                                    const char16_t* rootPath, int32_t, int32_t)
{
    return ReplayStoredElement(writer, context, rootPath, u"Document/Actions");
}

int32_t WriteUnitActionsContent(IXmlWriter*, const CQuirActions&, int32_t, int32_t) { return ZEM_E_PENDING; }

int32_t WriteUnitAnnotContent(IXmlWriter*, const CQuirAnnot&, int32_t) { return ZEM_E_PENDING; }
