#pragma once
// The call-relay object of libCallRelay.so, a library outside the system that
// no build ships: the frame only creates it, calls its virtual operations 13
// (a narrow folder) and 40 (the value 1) after a font reset, and releases it.
class ICallRelay
{
public:
#define DRAVO_RELAY_SLOT(n) virtual void Slot##n() = 0;
    DRAVO_RELAY_SLOT(0) DRAVO_RELAY_SLOT(1) DRAVO_RELAY_SLOT(2) DRAVO_RELAY_SLOT(3) DRAVO_RELAY_SLOT(4)
    DRAVO_RELAY_SLOT(5) DRAVO_RELAY_SLOT(6) DRAVO_RELAY_SLOT(7) DRAVO_RELAY_SLOT(8) DRAVO_RELAY_SLOT(9)
    DRAVO_RELAY_SLOT(10) DRAVO_RELAY_SLOT(11) DRAVO_RELAY_SLOT(12)
    virtual void SetFontFolder(const char* folder) = 0;  // operation 13
    DRAVO_RELAY_SLOT(14) DRAVO_RELAY_SLOT(15) DRAVO_RELAY_SLOT(16) DRAVO_RELAY_SLOT(17) DRAVO_RELAY_SLOT(18)
    DRAVO_RELAY_SLOT(19) DRAVO_RELAY_SLOT(20) DRAVO_RELAY_SLOT(21) DRAVO_RELAY_SLOT(22) DRAVO_RELAY_SLOT(23)
    DRAVO_RELAY_SLOT(24) DRAVO_RELAY_SLOT(25) DRAVO_RELAY_SLOT(26) DRAVO_RELAY_SLOT(27) DRAVO_RELAY_SLOT(28)
    DRAVO_RELAY_SLOT(29) DRAVO_RELAY_SLOT(30) DRAVO_RELAY_SLOT(31) DRAVO_RELAY_SLOT(32) DRAVO_RELAY_SLOT(33)
    DRAVO_RELAY_SLOT(34) DRAVO_RELAY_SLOT(35) DRAVO_RELAY_SLOT(36) DRAVO_RELAY_SLOT(37) DRAVO_RELAY_SLOT(38)
    DRAVO_RELAY_SLOT(39)
#undef DRAVO_RELAY_SLOT
    virtual void ResetFonts(int value) = 0;  // operation 40

protected:
    ~ICallRelay() = default;
};

using CallRelayCreate = ICallRelay* (*)(int, int, int, int);
using CallRelayRelease = void (*)(ICallRelay*);
