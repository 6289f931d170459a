// The binding objects the grammar builders attach to their items.
#include "schema/ModelBindings.h"

#include "schema/SchemaItems.h"

namespace quir_binding {

void BindMember(CQuirSchemaItem& item, CMemberAccessor::Locate locate, const CMemberBytes& member)
{
    item.SetAccessor(new CMemberAccessor(locate, member));
}

void BindMade(CQuirSchemaItem& item, CFactoryAccessor::Life life, bool copied, StoreOrVisit store,
              const CMemberBytes& member)
{
    item.SetAccessor(new CFactoryAccessor(life, copied));
    item.SetSetter(new CStoreSetter(store, member));
}

}  // namespace quir_binding
