#pragma once
// The kernel initialised for a command's length: its system font manager
// finds the faces that text units name.
#include "api/KernelState.h"

struct KernelSession {
    KernelSession() : ok(zem::KernelInitialize(nullptr, nullptr) == 0) {}
    ~KernelSession()
    {
        if (ok)
            zem::KernelDestroy();
    }
    KernelSession(const KernelSession&) = delete;
    KernelSession& operator=(const KernelSession&) = delete;
    bool ok;
};
