// Saving with embedded substitute fonts.
#include "hul/Document.h"
#include "writer/FontEmbedRewriter.h"

bool CDLDoc::EmbedFontsAndSave(const char16_t* path)
{
    if (path == nullptr || !IsOpen() || !m_fontEmbedRewriter)
        return false;
    CPdfFontEmbedRewriter& rewriter = *m_fontEmbedRewriter;
    rewriter.EnsureParts();
    bool ok = true;
    const int32_t count = GetPageCount();
    for (int32_t index = 0; index < count && ok; ++index) {
        CDLPage* page = GetPageAt(index);
        if (page == nullptr || rewriter.PageFontsEmbedded(this, page))
            continue;
        if (!page->RunRewrite(&rewriter)) {
            rewriter.AbandonPage();
            ok = false;
            break;
        }
        ok = rewriter.FinishPage();
    }
    if (ok)
        ok = rewriter.CompleteSubstituteFonts(this);
    // The font programs are in the document by now: the temporary files go
    // before the save.
    rewriter.FreeParts();
    return ok && SaveToPath(path);
}
