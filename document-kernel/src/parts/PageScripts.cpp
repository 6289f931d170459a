// A page's scripts: a Script resource found from the page and run by the
// document's script engine.
#include <memory>

#include "model/QuirActions.h"
#include "model/QuirGraphics.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "script/ScriptEngine.h"
#include "zem/ZemResult.h"

namespace {

// The ID of the script a reference names: a RunScript action's script, or a
// resource's own ID.
int32_t ScriptReferenceId(const IQuirObject* reference)
{
    if (auto* action = dynamic_cast<const CQuirRunScriptAction*>(reference))
        return action->Script;
    if (auto* resource = dynamic_cast<const IQuirResourceObject*>(reference))
        return resource->GetID();
    return 0;
}

}  // namespace

int32_t CQuirPage::RunScript(const IQuirObject* scriptReference, const char16_t*)
{
    const int32_t id = ScriptReferenceId(scriptReference);
    if (id == 0)
        return ZEM_E_INVALID_ARG;
    if (int32_t result = EnsureLoaded(2); result != 0)
        return result;
    auto* script = dynamic_cast<CQuirScript*>(QuirFindResource(m_resources.get(), 11, id));
    if (!script)
        return ZEM_E_INVALID_ARG;
    std::unique_ptr<CZemScriptEngine> engine(CreateScriptEngine(script->LanguageType, m_owner));
    if (!engine)
        return ZEM_E_FAIL;
    bool ok = false;
    return engine->RunScript(script->Code, &ok);
}
