#pragma once
// The host side of an office add-in: what a host (Word, Excel, PowerPoint,
// the WPS hosts, or the add-in simulator standing in for them) calls on an
// add-in object and what it hands to it. The host's application and its
// documents are DispatchLite objects; its command bars are the typed model of
// CommandBars.h; the ribbon is asked for through IRibbonExtensibility and
// calls back into IRibbonCallbacks.
//
// An add-in library exports, as plain C functions:
//   IAddInObject* CreateAddInObject();          the add-in object (null: none)
//   void ReleaseAddInObject(IAddInObject*);     its end
//   int32_t DllRegisterServer();                 writes its registration
//   int32_t DllUnregisterServer();               removes it
//   int32_t DllCanUnloadNow();                   0 when no object is alive
// Results are HRESULT-like: 0 success, negative a failure code.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"

namespace platform::automation::addins {

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kFalse = 1;
inline constexpr int32_t kPointerError = int32_t(0x80004003u);     // E_POINTER
inline constexpr int32_t kOutOfMemory = int32_t(0x8007000Eu);      // E_OUTOFMEMORY
inline constexpr int32_t kNotImplemented = int32_t(0x80004001u);   // E_NOTIMPL
inline constexpr int32_t kUnexpected = int32_t(0x8000FFFFu);       // E_UNEXPECTED

// A picture handed to the host: an icon as PNG bytes.
struct AddInPicture {
    static constexpr int32_t kIcon = 3;  // the picture type of an icon
    int32_t type = kIcon;
    std::vector<uint8_t> png;
};

class ICommandBars;

// What the host hands to the add-in at connection as the add-in instance.
class IAddInSite {
public:
    virtual ~IAddInSite() = default;
    // The host's command bars (typed, as the hosts' command-bar interfaces
    // are); null when the host has none.
    virtual ICommandBars* CommandBars() = 0;
    // A message box with an OK button, no owner window.
    virtual void MessageBox(const std::u16string& caption, const std::u16string& text) = 0;
};

// The connection interface, in slot order.
class IDTExtensibility2 {
public:
    virtual ~IDTExtensibility2() = default;
    virtual int32_t OnConnection(const DispatchLite& application, int32_t connectMode, IAddInSite* addInInstance,
                                 void* custom) = 0;
    virtual int32_t OnDisconnection(int32_t removeMode, void* custom) = 0;
    virtual int32_t OnAddInsUpdate(void* custom) = 0;
    virtual int32_t OnStartupComplete(void* custom) = 0;
    virtual int32_t OnBeginShutdown(void* custom) = 0;
};

// Hosts of version 12 and later ask for the ribbon's custom-UI text.
class IRibbonExtensibility {
public:
    virtual ~IRibbonExtensibility() = default;
    // out null: kPointerError. Success may leave the text empty (no ribbon).
    virtual int32_t GetCustomUI(const std::u16string& ribbonId, std::u16string* out) = 0;
};

// The control a ribbon callback is called for.
struct RibbonControl {
    std::u16string id;
};

// The ribbon's callbacks, in slot order; the custom-UI text names them.
class IRibbonCallbacks {
public:
    virtual ~IRibbonCallbacks() = default;
    virtual int32_t OnButtonZid(const RibbonControl& control) = 0;
    virtual int32_t OnGetImageZid(const RibbonControl& control, AddInPicture* out) = 0;
    virtual int32_t OnButtonQuiR(const RibbonControl& control) = 0;
    virtual int32_t OnGetImageQuiR(const RibbonControl& control, AddInPicture* out) = 0;
    virtual int32_t OnButtonOption(const RibbonControl& control) = 0;
    virtual int32_t OnGetImageOption(const RibbonControl& control, AddInPicture* out) = 0;
    virtual int32_t OnButtonSetParams(const RibbonControl& control) = 0;
    virtual int32_t OnGetImageSetParams(const RibbonControl& control, AddInPicture* out) = 0;
};

// The add-in object a library's factory makes. Ribbon() and Callbacks()
// answer null for add-ins without a ribbon.
class IAddInObject : public IDTExtensibility2 {
public:
    virtual IRibbonExtensibility* Ribbon() { return nullptr; }
    virtual IRibbonCallbacks* Callbacks() { return nullptr; }
};

// The exports' types, for hosts that look them up by name.
using CreateAddInObjectFunction = IAddInObject* (*)();
using ReleaseAddInObjectFunction = void (*)(IAddInObject*);
using RegisterServerFunction = int32_t (*)();

}  // namespace platform::automation::addins
