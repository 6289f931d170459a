/*
 * Strings for the core tests: a few ids give fixed template names, and other ids give "S" plus the
 * decimal number, so 240 reads "S240".
 */
#include <gtest/gtest.h>

#include "FakeHost.h"
#include "Helpers.h"
#include "settings_env/ResourceStrings.h"

std::u16string S(int id)
{
    switch (id) {
    case 57: return u"QUIR";
    case 100: return u"QUIR(OCR)";
    case 95: return u"QUIRM";
    case 333: return u"QUIR/M";
    case 328: return u"QUIR/A";
    case 5: return u"Standard";
    default: return u"S" + dravoui::FromUtf8(std::to_string(id));
    }
}

void UseNumberedStrings() { SetResourceStringSource(S); }
