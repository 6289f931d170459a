/*
 * Answers the exported calls defined here with constants, false or a null pointer, whatever the
 * arguments.
 */
#include "ostral/OstralProcessor.h"

bool OP_Initialize(const char16_t*) { return false; }
bool OP_Destroy() { return false; }
ostral::ISimpleBlockProcessor* CreateSimpleBlockProcessor(const double*, int, int, ostral::IOPFontEngine*) { return nullptr; }
bool DestroySimpleBlockProcessor(ostral::ISimpleBlockProcessor*) { return false; }
