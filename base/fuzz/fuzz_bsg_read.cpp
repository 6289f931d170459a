// Binary schema files arrive inside packages: any bytes must be refused or
// loaded, never trusted blindly.
#include <base/BinarySchema.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto schema = ParseBinarySchema(data, size);
  if (!schema)
    return 0;
  for (const SchemaNode* root : schema->roots) {
    schema->FindRoot(root->name);
    schema->RootPosition(root);
  }
  for (const auto& node : schema->nodes) {
    for (const SchemaNode* child : node->children)
      node->ChildPosition(child);
    for (const SchemaNode* attribute : node->attributes)
      node->AttributePosition(attribute);
  }
  return 0;
}
