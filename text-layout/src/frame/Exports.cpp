// The processor exports of libOstralProcessor.so.
#include <linebreak.h>

#include "font/FontEngine.h"
#include "font/FontEngineDecorator.h"
#include "ostral/OstralProcessor.h"
#include "simple/SimpleBlockProcessor.h"

using namespace ostral;

ISimpleBlockProcessor* CreateSimpleBlockProcessor(const double rect[4], int unit, int dpi, IOPFontEngine* engine) {
    static const double kEmpty[4] = {0, 0, 0, 0};
    auto* processor = new CSimpleBlockProcessor(rect ? rect : kEmpty);
    if (engine) {
        auto* decorator = new COPFontEngineDecorator(engine, true);
        decorator->Init();
        processor->SetDecorator(decorator);
    } else {
        auto* own = new COPFontEngine(dpi > 0 ? dpi : 72, unit);
        own->Init();
        processor->SetDecorator(new COPFontEngineDecorator(own, false));
    }
    init_linebreak();
    return processor;
}

bool DestroySimpleBlockProcessor(ISimpleBlockProcessor* processor) {
    if (!processor)
        return false;
    auto* simple = static_cast<CSimpleBlockProcessor*>(processor);
    if (auto* decorator = simple->Decorator(); decorator && !decorator->Borrowed())
        decorator->Done();
    delete simple;
    return true;
}
