#pragma once
// The exports of libMesloc.so: the numbered user messages of the suite in
// English or Simplified Chinese.
//
// One process-wide language switch, English until it is set. Texts are narrow,
// zero-terminated and GBK (code page 936; the English ones are ASCII apart from
// a few punctuation marks); some carry printf fields (%d, %s, %.1f) that the
// caller fills. Set the language before looking texts up: the switch takes no
// lock, and a lookup racing a switch may see either language.
#include "platform/Export.h"

// 1 selects English; every other value selects Chinese.
DRAVO_EXPORT void SetLanguage(int language);

// The text of entry index (0 to 638) in the current language; the empty text
// for an index outside the table. The text belongs to the library and stays
// valid, unchanged, for the life of the process.
DRAVO_EXPORT const char* LoadMultiLanguageString(int index);
