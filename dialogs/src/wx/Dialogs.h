#pragma once
// The wx dialogs of the exports.
#include <string>
#include <vector>

#include "dravoui/DravoUITypes.h"

namespace dravoui {

// Runs a sheet modally; the block changes only on OK. Nothing happens without wx.
void RunWordOptionSheet(WordOptionBlock& block);
void RunOfficeParameterSheet(OfficeParameterBlock& block);

CDlgAutoConvertCfg* NewAutoConvertDialog(bool quirFlag, bool moveDefault, std::vector<std::u16string> offered);
CSecuritySetupSheet* NewSecuritySheet();

}  // namespace dravoui
