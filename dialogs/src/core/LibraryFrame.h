#pragma once
// The library frame: the language library chosen at load (libLangEng.so when
// the interface language is English, else libLangChs.so, from this library's
// own folder) answers every numbered text and holds the dialog descriptions.
namespace dravoui {

// True when the language library was loaded; without it the exports do nothing.
bool LanguageLoaded();
// Loads the language library's dialog descriptions into wx (once wx runs).
void LoadLanguageDialogs();
// Loads the language library now (again after UnloadLanguage); the load at
// start-up calls it. True when loaded.
bool LoadLanguage();

}  // namespace dravoui
