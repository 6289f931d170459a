// The engines of the engine table. Each kind is made here once its engine
// exists; until then its sources are refused like unknown ones.
#include <new>
#include <string>

#include "core/ConvertCallbacks.h"
#include "core/EngineTable.h"
#include "base/WideText.h"
#include "engines/ArchiveEngine.h"
#include "engines/DjvuRender.h"
#include "engines/ImageEngine.h"
#include "engines/TiffEngine.h"
#include "engines/epub/EpubEngine.h"
#include "engines/pdf/PdfEngine.h"
#include "engines/text/TxtEngine.h"
#include "quircore/ResultCodes.h"

CQUIREngine* CreateEngine(EngineKind kind, const char16_t* djvuPath)
{
    switch (kind) {
    case EngineKind::Pdf:
        return new (std::nothrow) CGLADocManager;
    case EngineKind::Text:
        return new (std::nothrow) CTxt2QUIREngine;
    case EngineKind::Html:
        return new (std::nothrow) CHtml2QUIREngine;
    case EngineKind::Image:
        return new (std::nothrow) CImage2QUIREngine;
    case EngineKind::Archive:
        return new (std::nothrow) CArchive2QUIREngine;
    case EngineKind::Tiff:
        return new (std::nothrow) CTiff2QUIREngine;
    case EngineKind::Epub:
        return new (std::nothrow) CEpub2QUIREngine;
    case EngineKind::Djvu:
        return new (std::nothrow) CTiff2QUIREngine(djvuPath);
    default:
        return nullptr;
    }
}

// A failed rendering is reported (message 356, kind 3) through the
// conversion's callbacks; the selection then ends with 16913.
bool RenderDjvuToTiff(const char16_t* djvuPath, const char16_t* tiffPath, ConvertContext*,
                      IDKEstimateEngine* estimator)
{
    std::string djvu, tiff;
    bool rendered = djvuPath && tiffPath && *tiffPath && ToUtf8Path(djvuPath, djvu) && ToUtf8Path(tiffPath, tiff) &&
                    ConvertDjvuToTiff(djvu, tiff, estimator) == QUIR_OK;
    if (!rendered)
        if (ConvertCallbacks* callbacks = GetProcessCallbacks())
            callbacks->ReportTableMessage(kMsgImageFileError, QUIR_MESSAGE_ERROR);
    return rendered;
}
