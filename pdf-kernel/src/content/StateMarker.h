#pragma once
// CPdfStateMarker: the graphic object (kind 7) that replays the saves and
// restores of one content stream. The interpreter puts the same marker into
// the object list at every save and every accepted restore; each Draw
// performs the next recorded step on the device. Once closed, the steps
// start again from the first after the last, so a list can be drawn again.
#include <cstdint>
#include <vector>

#include "content/GraphicObject.h"

class CPdfStateMarker final : public CSLGraphicObject {
public:
    CPdfStateMarker() = default;
    ~CPdfStateMarker() override;

    int32_t GetKind() override { return GRAPHIC_SAVE_MARKER; }
    void Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double area[4], void* pass,
              CSLState* state, bool maskFlag, bool passFlag) override;

    void RecordSave();
    // False (nothing recorded) when no save is open.
    bool RecordRestore();
    // Matches every open save with a restore; answers how many were open.
    int32_t CloseSteps();

    int32_t StepCount() const { return m_stepCount; }
    int32_t SaveCount() const { return m_saveCount; }
    int32_t RestoreCount() const { return m_restoreCount; }
    int32_t NextStep() const { return m_nextStep; }
    bool StepAt(int32_t index) const { return m_steps.at(static_cast<size_t>(index)); }

private:
    std::vector<bool> m_steps;
    std::vector<int32_t> m_savedStates;
    bool m_looping = false;
    int32_t m_stepCount = 0;
    int32_t m_nextStep = 0;
    int32_t m_restoreCount = 0;
    int32_t m_saveCount = 0;
};
