#pragma once
// The LibreOffice automation provider: a python3-uno helper started in a
// process group of its own, which runs a headless office on a profile in a
// private temporary folder and maps the Word, Excel and PowerPoint members
// onto UNO (see docs/automation.md). Members it cannot map raise automation
// errors. The helper and the office end when the last object is released,
// and always with the provider (by the process group).
#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/automation/ProtocolHost.h"

namespace platform::automation {

// The helper program: dravo-lo-host.py in the installation folder.
std::string LibreOfficeHelperPath();

class LibreOfficeHost final : public IAutomationHost {
public:
    // Starts the helper, which launches the office at once. Each exchange
    // (the wait for the office's start or a document load among them) is
    // bounded.
    explicit LibreOfficeHost(int exchangeTimeoutMs = 120000);
    ~LibreOfficeHost() override;
    LibreOfficeHost(const LibreOfficeHost&) = delete;
    LibreOfficeHost& operator=(const LibreOfficeHost&) = delete;

    ObjectHandle Create(const std::u16string& progId) override;
    AutoVariant Invoke(ObjectHandle object, InvokeKind kind, int32_t dispId, const std::string& member,
                       std::vector<AutoArg>& args) override;
    void Release(ObjectHandle object) override;

    pid_t HelperPid() const { return m_helperPid; }
    const std::string& Folder() const { return m_folder; }

private:
    void RemoveFolder();
    std::string m_folder;
    std::unique_ptr<ProtocolHost> m_protocol;
    pid_t m_helperPid = -1;
};

}  // namespace platform::automation
