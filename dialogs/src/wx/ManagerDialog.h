#pragma once
// The template manager the exports create: its rules (made at once, so the
// caller's queries answer before and after DoModal) and its window (made by
// DoModal from description 11000).
#include <string>

#include "dravoui/DravoUITypes.h"

namespace dravoui {

CDlgSettings* NewTemplateManager(const std::u16string& name, int quir, int quirKind, const FontNamePair* first,
                                 const FontNamePair* second);

}  // namespace dravoui
