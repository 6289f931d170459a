// Save and restore markers.
#include "content/StateMarker.h"

#include "render/HULRenderDevice.h"

// The device may be gone by now: the saved handles are only forgotten.
CPdfStateMarker::~CPdfStateMarker() = default;

// Records saves and restores as a list of flags, then replays one flag per Draw. Recording never
// lets restores outnumber saves, and Draw keeps the device's handles on a stack so that a restore
// takes the latest one.
void CPdfStateMarker::RecordSave()
{
    m_steps.push_back(true);
    ++m_stepCount;
    ++m_saveCount;
}

bool CPdfStateMarker::RecordRestore()
{
    if (m_restoreCount >= m_saveCount)
        return false;
    m_steps.push_back(false);
    ++m_stepCount;
    ++m_restoreCount;
    return true;
}

int32_t CPdfStateMarker::CloseSteps()
{
    // From now on Draw goes back to the first step after the last. Three saves and one restore get
    // two restores added here, so a full pass ends balanced.
    m_looping = true;
    const int32_t open = m_saveCount - m_restoreCount;
    for (int32_t i = 0; i < open; ++i) {
        m_steps.push_back(false);
        ++m_stepCount;
        ++m_restoreCount;
    }
    return open;
}

void CPdfStateMarker::Draw(IHULRenderDevice* device, void* context, const double*, const double*, void*,
                           CSLState*, bool maskFlag, bool passFlag)
{
    if (device == nullptr || m_nextStep >= m_stepCount)
        return;
    const bool save = m_steps[static_cast<size_t>(m_nextStep)];
    ++m_nextStep;
    if (save) {
        m_savedStates.push_back(device->SaveState(context));
    } else {
        if (m_savedStates.empty())
            return;
        device->RestoreState(context, m_savedStates.back(), maskFlag || passFlag, nullptr);
        m_savedStates.pop_back();
    }
    if (m_looping && m_nextStep >= m_stepCount)
        m_nextStep = 0;
}
