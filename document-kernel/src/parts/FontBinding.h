#pragma once
// The fonts of the document parts: Font resources bound when their resource
// part is read (font file paths made absolute, clusters resolved, the font
// registered with the file context's font cache), the faces they embed, read
// for the cache, and the cache's forgetting of destroyed fonts.
#include <cstdint>

class CFontClusterStore;
class CQuirEmbeddedFontCluster;
class CQuirFont;
class CQuirResourcePart;

// Binds every Font of a read resource part. Fonts that fail report 1052 (no
// cluster of their BaseRef) or 1054 (no name) to the diagnostics.
void BindResourceFonts(CQuirResourcePart* part);
// Binds one font found in a part: 0, 1052, 1054, or 1 without a file context.
int32_t BindFontResource(CQuirFont* font, CQuirResourcePart* part);
// The parsed cluster, read on first use (once); null when it cannot be read
// (reported as 1050, "Embedded Font Cluster has invalid filename.").
CFontClusterStore* LoadedFontCluster(CQuirEmbeddedFontCluster& cluster);
// Installs the reader of embedded faces for the font cache; every file
// context does it when made.
void RegisterFontReaders();
// The model's hook: a destroyed Font leaves its document's font cache.
void ForgetDestroyedFont(CQuirFont* font);
