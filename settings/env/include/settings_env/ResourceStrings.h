#pragma once
// The few numbered interface texts the template classes need (built-in template
// names, the save warning, the message-box title), in English and Chinese.
// The language is that of GetUILanguage() at the first lookup, or the one set
// with SelectResourceLanguage.
#include <string>

enum ResourceStringId : int
{
    kResTplStandard = 5,
    kResTplBest = 6,
    kResTplMinimize = 7,
    kResTplOcr = 20,
    kResMessageBoxTitle = 22,
    kResTemplateWriteFailed = 55,
    kResQuirFull = 57,
    kResQuirAFile = 58,
    kResQuirMFile = 95,
    kResQuirOcr = 100,
    kResTplPod = 245,
    kResTplExtra1 = 246,
    kResTplExtra2 = 247,
    kResTplExtra3 = 248,
    kResQuirA = 328,
    kResQuirM = 333,
};

// The text of `id` in the selected language; empty for an unknown id.
std::u16string LoadResourceString(int id);

// A library that holds the texts itself (the settings dialogs' language
// library) installs its lookup here; LoadResourceString then answers from it.
// Null restores the built-in table.
using ResourceStringSource = std::u16string (*)(int id);
void SetResourceStringSource(ResourceStringSource source);

// 1 English, any other value Chinese. Returns the value.
int SelectResourceLanguage(int language);
