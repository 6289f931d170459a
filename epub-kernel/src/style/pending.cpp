// Operations of the style layer whose work joins with the computed styles.
#include "style/FontFaces.h"

// The face registry comes with the computed styles; until then families stay
// unresolved and font files of @font-face rules are not attached.
void ResolveFontFaces(EKBookModel*, EKFontGroup*, const std::vector<ManifestItem*>*, bool)
{
}
