#pragma once
// The single-instance mutex "VemraDravo": a lock file of that name in the
// private temporary folder, held with flock while the program runs. The lock
// goes with the process however it ends.
#include <string>

inline constexpr char kInstanceMutexName[] = "VemraDravo";

class InstanceLock
{
public:
    // Takes the lock in `folder` (the private temporary folder when empty).
    explicit InstanceLock(const std::string& folder = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process holds the mutex; false for a second instance
    // (or when the lock file cannot be had: then AlreadyRunning is false too).
    bool Acquired() const { return m_fd >= 0; }
    bool AlreadyRunning() const { return m_held; }
    // The lock file's name inside the private folder.
    static std::string FileName() { return std::string(kInstanceMutexName) + ".lock"; }

private:
    int m_fd = -1;
    bool m_held = false;
};
