// The rules of RasterInput's setup dialog.
#include "RasterSetup.h"

namespace ipn {

const RasterSetupTexts& SetupDialogTexts()
{
    static const RasterSetupTexts texts{"JPG文件打印设置", "确定(&O)", "取消(&C)", "使用新的JPG解释方法"};
    return texts;
}

bool SetupStartsTicked(const RasterInputParameters& parameters)
{
    return parameters.method != 0;
}

void EndSetup(RasterInputParameters& parameters, bool confirmed, bool ticked)
{
    if (confirmed)
        parameters.method = ticked ? 1 : 0;
}

void RunSetup(void* parameters, const SetupAsker& ask)
{
    if (parameters == nullptr || !ask)
        return;
    auto* buffer = static_cast<RasterInputParameters*>(parameters);
    bool ticked = SetupStartsTicked(*buffer);
    const bool confirmed = ask(SetupDialogTexts(), ticked);
    EndSetup(*buffer, confirmed, ticked);
}

}  // namespace ipn
