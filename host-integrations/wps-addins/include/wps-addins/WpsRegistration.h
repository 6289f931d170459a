#pragma once
// A WPS add-in's registration in the machine settings: the host's add-in
// key holds its friendly name, description and load behaviour 3.
#include <cstdint>
#include <string>

#include "wps-addins/WpsAddin.h"

namespace wpsaddin {

struct WpsRegistration {
    const char* deliverable;  // QVETAddIn, QVWppAddIn, QVWpsAddIn
    const char* hostKey;      // HKCU\Software\Kingsoft\Office\<ET|WPP|WPS>
    const char* friendlyName;
};
const WpsRegistration& RegistrationOf(WpsHost host);
// The key written: <host key>\AddIns\<deliverable>.Connect.
std::string AddinKey(WpsHost host);

int32_t RegisterWpsAddin(WpsHost host);
int32_t UnregisterWpsAddin(WpsHost host);

}  // namespace wpsaddin
