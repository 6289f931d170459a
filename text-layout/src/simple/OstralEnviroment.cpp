/*
 * Answers both questions by a linear search in the constant sets; the compile-time size checks
 * stop the build when a set changes length.
 */
#include "simple/OstralEnviroment.h"

namespace ostral {

static_assert(COstralEnviroment::kLineEndForbidden.size() == 27);
static_assert(COstralEnviroment::kCompressiblePunctuation.size() == 18);

bool COstralEnviroment::IsLineEndForbidden(char16_t ch) {
    return kLineEndForbidden.find(ch) != std::u16string_view::npos;
}

bool COstralEnviroment::IsCompressiblePunctuation(char16_t ch) {
    return kCompressiblePunctuation.find(ch) != std::u16string_view::npos;
}

} // namespace ostral
