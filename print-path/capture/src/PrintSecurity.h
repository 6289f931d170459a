#pragma once
// Document security of a printed job: the [QUIRSecurity] settings file named
// by the job and the builder document's security and permission objects.
#include <cstdint>
#include <string>
#include <vector>

class IQOBDoc;

namespace printcap {

struct SecuritySettings {
    std::u16string userPassword, adminPassword;
    bool enabled = false;
    // The file exists but was not read: not the user's, not mode 0600, not a
    // regular file in a folder of the user's own, or not readable.
    bool refused = false;
    bool allowPrint = false, allowEditContent = false, allowFillForm = false, allowRevisePage = false;
    bool allowEditAnnot = false, allowView = false, allowEdit = false, allowExport = false;
};

// Reads the settings file. A missing file leaves security disabled; a file
// that holds passwords is read only when it is a regular file of the current
// user with mode 0600 in a folder that the user owns and nobody else may
// write to (refused otherwise, disabled).
SecuritySettings ReadSecuritySettings(const std::string& path);

// The settings of the file's text (the trust checks are the caller's).
SecuritySettings ParseSecuritySettings(const std::string& text);

// The permission bits for the settings and the template's QUIRVersion, in
// the order they are added.
std::vector<int32_t> PermissionOrder(const SecuritySettings& settings, int32_t version);

// A generated administrator password: 6 to 24 lowercase hexadecimal digits
// from the kernel's random generator; empty when the generator fails.
std::u16string GenerateAdminPassword();

// Sets passwords and permissions on the builder document when enabled
// (a generated admin password when none is given). 0, or 19201 when the
// document offers no security or permission object or no password could be
// generated.
int32_t ApplySecurity(IQOBDoc* doc, SecuritySettings settings, int32_t version);

}  // namespace printcap
