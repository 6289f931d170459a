#pragma once
// The attributes child animations address, by code (1..53) and name, for
// the kinds 0 simple, 1 set and 3 colour (motion animations address none).
#include <cstdint>

// The name of `code` when the kind takes it (simple 1..28, set 1..53, colour
// 29..39); null otherwise.
const char16_t* AnimationAttributeName(int32_t kind, int32_t code);
// The first code of `name` in the kind's lookup order (names compare
// case-sensitively); 0 when none.
int32_t AnimationAttributeCode(int32_t kind, const char16_t* name);
