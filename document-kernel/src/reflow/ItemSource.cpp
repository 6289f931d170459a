// The item source of the stream block processor: one content item at a time
// from the items of a reflowed story.
#include "ostral/ContentItems.h"
#include "reflow/FlowLayout.h"
#include "model/QuirStructure.h"
#include "reflow/LayoutContext.h"

// Resumes at the cursor kept in the context (NextItem, SkipCharacters, Position) and passes over
// null items and items that produce nothing, so one call may consume several. False means that the
// items have run out or that a page break was met; the cursor is already past the break then, so
// the next call goes on behind it.
bool NextContentItem(CQuirLayoutContext* context, ostral::BlockContentItem* item)
{
    if (!context || !item || !context->Items)
        return false;
    const CQuirReflowItemList& items = *context->Items;
    while (context->NextItem >= 0 && static_cast<size_t>(context->NextItem) < items.size()) {
        CQuirReflowItem* source = items[static_cast<size_t>(context->NextItem)];
        const int32_t length = source ? source->GetLength() : 0;
        // Items that lie wholly within the skip are passed without being filled. From Position 0
        // with SkipCharacters 7 and text lengths 5 and 4, the first item leaves 2 to skip and
        // Position 5; the second then yields its last 2 characters under item number 7.
        if (context->SkipCharacters > 0 && context->SkipCharacters >= length && length > 0) {
            context->SkipCharacters -= length;
            context->Position += length;
            context->FirstOfParagraph = source->GetPieceType() == 1;
            ++context->NextItem;
            continue;
        }
        ++context->NextItem;
        if (!source)
            continue;
        *item = ostral::BlockContentItem{};
        item->itemNumber = context->Position;
        const int32_t kind = source->GetKind();
        if (kind == QUIR_REFLOW_PAGE_BREAK)
            return false;
        bool produced = false;
        if (kind == QUIR_REFLOW_LINE_BREAK) {
            item->kind = ostral::kContentLineBreak;
            produced = true;
        } else {
            produced = source->FillBlockContent(context, item);
        }
        if (kind == QUIR_REFLOW_TEXT && produced && context->SkipCharacters > 0) {
            // The rest of a partly consumed piece.
            item->text += context->SkipCharacters;
            item->textLength -= context->SkipCharacters;
            item->itemNumber += context->SkipCharacters;
        }
        // The full length is added even after a partial skip, because Position still stood at the
        // item's start.
        context->Position += length;
        context->SkipCharacters = 0;
        if (!produced)
            continue;
        if (kind == QUIR_REFLOW_TEXT) {
            context->CurrentStyle.size = item->fontSize;
            context->CurrentStyle.italic = item->fontParam1;
            context->CurrentStyle.bold = item->fontParam2;
        }
        // The paragraph style goes first; the piece's own style serves only when there is none.
        if (const CQuirPieceStyle* style = source->paragraphStyle ? source->paragraphStyle : source->style) {
            if (const CQuirStyleText* text = style->Text.get()) {
                item->alignment = text->Align >= 0 && text->Align <= 3 ? text->Align : 0;
                item->lineHeight = text->LineGap;
                item->firstLineIndent = context->FirstOfParagraph ? text->Indent : 0.0;
                item->paragraphSpacing = text->ParaSpacing;
            }
        }
        // Read by the next item, which gets the first-line indent only if this one ended its
        // paragraph.
        context->FirstOfParagraph = source->GetPieceType() == 1;
        return true;
    }
    return false;
}
