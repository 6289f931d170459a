#pragma once
// The product's folders and the settings the conversion core reads from
// SysParam.ini: the interface language and whether Office sources go the
// print path. Every call reads the files again; nothing is cached.
#include <cstdint>
#include <string>

#include "base/WideString.h"
#include "quircore/HandedOffSources.h"

// The per-user data folder with a trailing '/': the roaming one
// ("<config>/Korrind/Vemra Dravo/5.0/"), or the installation's data folder
// when the machine setting InstallInfo AppDataFolder is exactly "AllUser".
// (The settings library's GetUserDataFolder keeps its own Linux default: the
// installation's folder when the setting is missing.)
std::u16string GetProductDataFolder();
// When the roaming folder has no Sysdata/SysParam.ini, copies the one of
// GetProductDataFolder() there (never over a file) and gives the new path.
bool CopySysParamToUserFolder(std::u16string& out);
// The installation root (the folder above bin/) with a trailing '/': 0 when
// bin/libZidCore.so lies below it, else the machine setting InstallDir is
// tried; -1 when neither holds. `out` keeps the last candidate.
int32_t GetInstallFolder(std::u16string& out);
// [LanguageVersion] Language of the roaming SysParam.ini: "ENU" (exact
// case) gives 1, English; anything else 0, Chinese.
int32_t ReadUiLanguage();
// IsPrintPathSource (quircore/HandedOffSources.h, also the workflow layer's
// rule): [Others] PrintQUIR of GetProductDataFolder()'s SysParam.ini is not
// exactly "UP_TRUE" and the source is an Office or similar document (doc,
// docx, ppt, pptx, xls, xlsx, wps, dps, et, mht, rtf, eio).
// The file version of the suite: major in the high word of ms, minor in its
// low word, build and revision in ls.
bool GetProgramVersion(uint32_t& ms, uint32_t& ls);
