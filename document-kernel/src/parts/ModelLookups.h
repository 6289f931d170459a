#pragma once
// Registers the document parts' answers to the model's lookups (resources up
// the container chain, the page table, the form data). Every file context
// registers them when made; calling again is harmless.
void RegisterModelLookups();
