// Path objects and the graphic-object factory.
#include "content/Path.h"

#include "content/FormObject.h"
#include "content/StateMarker.h"
#include "content/TextObject.h"

void CSLPath::AddSegment(int32_t opcode, const double* values, int32_t count)
{
    // A segment with two values adds three items, and one without values adds just this item.
    // Every item repeats the opcode, so a reader needs the opcode's value count to find the next
    // segment.
    m_items.emplace_back(opcode, 0.0);
    for (int32_t i = 0; i < count; ++i)
        m_items.emplace_back(opcode, values[i]);
}

CSLGraphicObject* CreateGraphicObject(int32_t kind)
{
    switch (kind) {
    case GRAPHIC_TEXT:
        return new CSLTextObject;
    case GRAPHIC_PATH:
        return new CSLPath;
    case GRAPHIC_FORM:
        return new CSLForm;
    case GRAPHIC_SAVE_MARKER:
        return new CPdfStateMarker;
    default:
        return nullptr;
    }
}
