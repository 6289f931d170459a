#pragma once
// Sources that the conversion core hands off instead of converting: documents
// of the print path (printed through their host applications, unless the
// product settings send them to the engines) and QUIR books. For them
// ConvertFileToQUIR answers 0 and writes nothing, so a caller that wants a
// book must not hand them over.

// Extensions of the print path, without the dot, in the order they are tested.
inline constexpr const char16_t* kPrintPathExtensions[] = {
    u"doc", u"docx", u"ppt", u"pptx", u"xls", u"xlsx", u"wps", u"dps", u"et", u"mht", u"rtf", u"eio"};

// A QUIR book is not converted again.
inline constexpr char16_t kQuirExtension[] = u"quir";

// True when the source goes the print path: an extension above, unless the
// product settings (SysParam.ini [Others] PrintQUIR exactly "UP_TRUE") send
// office sources to the engines. The core and the workflow layer both ask this.
bool IsPrintPathSource(const char16_t* path);
