// Actions by their S name. Launch and GoToR keep the file they name as text;
// URI keeps its bytes: nothing is opened, started or fetched.
#include <cstring>
#include <string_view>

#include "hul/PdfAction.h"
#include "hul/PdfNames.h"
#include "hul/PdfPlatform.h"

namespace {

// Anything but a string, and a string without bytes, gives empty text, so callers need only test
// empty() and cannot tell a missing value from an empty one.
std::u16string ActionText(const CHULObjectHandle& value)
{
    if (value.GetType() != PDFOBJ_STRING)
        return std::u16string();
    int32_t length = 0;
    const uint8_t* bytes = value.GetString(&length);
    return bytes != nullptr ? PdfDecodeText(bytes, length) : std::u16string();
}

int32_t ActionNewWindow(const CHULObjectHandle& dict)
{
    const CHULObjectHandle value = dict.DictGet(PdfNames::NewWindow);
    // Three answers: 1 and 0 for an explicit boolean, -1 when the entry is missing or has another
    // type, so a reader can tell no stated preference from false.
    return value.GetType() == PDFOBJ_BOOLEAN ? (value.GetBool() ? 1 : 0) : -1;
}

}  // namespace

std::u16string PdfFileReferenceText(const CHULObjectHandle& file)
{
    if (file.GetType() == PDFOBJ_STRING)
        return ActionText(file);
    if (file.GetType() != PDFOBJ_DICTIONARY)
        return std::u16string();
    // The first key with non-empty text wins, so the order is the preference: with an empty UF and
    // an F holding a.pdf the result is a.pdf.
    for (const char* key : {"UF", "F", "Unix", "Mac", "DOS"}) {
        std::u16string text = ActionText(file.DictGetResolvedByName(key));
        if (!text.empty())
            return text;
    }
    return std::u16string();
}

CPdfAction* PdfParseAction(const CHULObjectHandle& dict, CDLDoc* doc, const char* basePath)
{
    // Null comes back only when there is no dictionary or no S name; an unknown S still yields an
    // object. Each result is allocated with new and handed to the caller as a raw pointer.
    if (dict.GetType() != PDFOBJ_DICTIONARY)
        return nullptr;
    const CHULObjectHandle s = dict.DictGet(PdfNames::S);
    if (s.GetType() != PDFOBJ_NAME || s.GetName() == nullptr)
        return nullptr;
    const std::string_view type = s.GetName();
    if (type == "GoTo") {
        auto* action = new CPdfGoToAction(doc);
        action->destination.Parse(dict.DictGet(PdfNames::D));
        return action;
    }
    if (type == "GoToR") {
        auto* action = new CPdfGoToRAction(doc);
        action->file = PdfFileReferenceText(dict.DictGet(PdfNames::F));
        action->destination.Parse(dict.DictGet(PdfNames::D));
        action->newWindow = ActionNewWindow(dict);
        return action;
    }
    if (type == "Launch") {
        auto* action = new CPdfLaunchAction;
        action->file = PdfFileReferenceText(dict.DictGet(PdfNames::F));
        const CHULObjectHandle win = dict.DictGet(PdfNames::Win);
        if (win.GetType() == PDFOBJ_DICTIONARY) {
            // Win's own F only fills in when the outer F gave no text; its P is read either way.
            if (action->file.empty())
                action->file = ActionText(win.DictGet(PdfNames::F));
            action->parameters = ActionText(win.DictGetResolvedByName("P"));
        }
        action->newWindow = ActionNewWindow(dict);
        return action;
    }
    if (type == "URI") {
        auto* action = new CPdfURIAction;
        const CHULObjectHandle uri = dict.DictGet(PdfNames::URI);
        if (uri.GetType() == PDFOBJ_STRING)
            action->uri = uri.GetStringBytes();
        if (basePath != nullptr)
            action->base = basePath;
        const CHULObjectHandle isMap = dict.DictGetResolvedByName("IsMap");
        action->isMap = isMap.GetType() == PDFOBJ_BOOLEAN && isMap.GetBool();
        return action;
    }
    if (type == "Named") {
        auto* action = new CPdfNamedAction;
        const CHULObjectHandle name = dict.DictGet(PdfNames::N);
        if (name.GetType() == PDFOBJ_NAME && name.GetName() != nullptr)
            action->name = name.GetName();
        return action;
    }
    // The remaining types keep only their name; a script's text is not read here. The name is
    // copied into a std::string because the view only borrows its characters.
    return new CPdfAction(type == "JavaScript" ? PDFTARGET_JAVASCRIPT : PDFTARGET_OTHER, std::string(type));
}
