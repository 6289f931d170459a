#pragma once
// The word lists of attribute values: each list turns a word (compared with
// ASCII case folded, whole text, no trimming) into the integer the model
// stores, with a default for any other word, and the two small integer-code
// mappings. Word converters take text only; code converters text or integer.
#include <cstdint>

#include "base/WideString.h"
#include "schema/SchemaBinding.h"

enum QuirVocabulary : int32_t {
    QUIR_VOCAB_SUBSET,
    QUIR_VOCAB_PHYSICAL_MODEL,
    QUIR_VOCAB_READING_MODE,
    QUIR_VOCAB_SCREEN_SIZE,
    QUIR_VOCAB_DESTINATION_TYPE,
    QUIR_VOCAB_OPERATING_SYSTEM,
    QUIR_VOCAB_HIGHLIGHT_MODE,
    QUIR_VOCAB_ACTION_EVENT,
    QUIR_VOCAB_MOVIE_OPERATION,
    QUIR_VOCAB_SCRIPT_LANGUAGE,
    QUIR_VOCAB_LAYER_TYPE,
    QUIR_VOCAB_REFLOW_FLAG,
    QUIR_VOCAB_LAYOUT,
    QUIR_VOCAB_ANNOTATION_TYPE,
    QUIR_VOCAB_COLOUR_SPACE_TYPE,
    QUIR_VOCAB_FILL_RULE,
    QUIR_VOCAB_SHADING_MAP_TYPE,
    QUIR_VOCAB_PATTERN_REFLECTION,
    QUIR_VOCAB_AUDIO_ICON,
    QUIR_VOCAB_CERTIFICATE_TYPE,
    QUIR_VOCAB_SIGNATURE_TYPE,
    QUIR_VOCAB_ALGORITHM,
    QUIR_VOCAB_TEMPLATE_LAYER,
    QUIR_VOCAB_FONT_ENCODING,
    QUIR_VOCAB_PAGE_NUMBER_STYLE,
    QUIR_VOCAB_HORIZONTAL_ALIGNMENT,
    QUIR_VOCAB_VERTICAL_ALIGNMENT,
    QUIR_VOCAB_BORDER_APPEARANCE,
    QUIR_VOCAB_BORDER_LINE,
    QUIR_VOCAB_BUTTON_HIGHLIGHTING,
    QUIR_VOCAB_CHECK_BOX_SHAPE,
    QUIR_VOCAB_CHECK_BOX_MARK,
    QUIR_VOCAB_RADIO_SHAPE,
    QUIR_VOCAB_RADIO_MARK,
    QUIR_VOCAB_RICH_TEXT_CONTENT,
    QUIR_VOCAB_PIECE_TYPE,
    QUIR_VOCAB_PIECE_ALIGNMENT,
    QUIR_VOCAB_WRAPPING,
    QUIR_VOCAB_MARKER_TYPE,
    QUIR_VOCAB_SECTION_TYPE,
    QUIR_VOCAB_FONT_STYLE,
    QUIR_VOCAB_FONT_WEIGHT,
    QUIR_VOCAB_TEXT_ALIGNMENT,
    QUIR_VOCAB_RUBY_ALIGNMENT,
    QUIR_VOCAB_RUBY_POSITION,
    QUIR_VOCAB_ANIMATION_TRIGGER,
    QUIR_VOCAB_ANIMATION_FILL,
    QUIR_VOCAB_ANIMATION_ADDITIVE,
    QUIR_VOCAB_ANIMATION_ACCUMULATE,
    QUIR_VOCAB_MOTION_ROTATION,    QUIR_VOCAB_COUNT,
};

enum QuirCodeTable : int32_t {
    QUIR_CODES_LINE_CAP_JOIN,  // 1 gives 2, 2 gives 1, others 0
    QUIR_CODES_DIRECTION,      // 90, 180, 270 kept, others 0
};

// The storage of the layer type: an unknown word gives type 3 and keeps the
// word; a layer without one is the body layer (4).
struct QuirLayerType {
    int32_t type = 4;
    CWideString customName;
};

// The value of a word in a list (the list's default for unknown words).
int32_t LookupWord(QuirVocabulary vocabulary, const char16_t* word);
int32_t MapCode(QuirCodeTable table, int32_t code);
// The first word of a list with `value`; null when none has it.
const char16_t* VocabularyWordOf(QuirVocabulary vocabulary, int32_t value);

// Converters (throw std::bad_alloc without memory). The layer type's
// converter fills a QuirLayerType, every other one an int32.
IQuirSchemaConverter* MakeWordConverter(QuirVocabulary vocabulary);
IQuirSchemaConverter* MakeCodeConverter(QuirCodeTable table);
