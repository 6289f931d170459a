# Data the layout library is built with or reads at run time, generated from
# Debian packages: the character-class tables (unicode-data) compiled in, and
# beside the built programs the hyphenation patterns (hyphen-en-us, hyphen-de)
# and the language-guess block table and trigram profiles (unicode-data, and
# the English and German manual pages of dpkg with the GPL text of base-files).
find_program(DRAVO_PYTHON3 python3 REQUIRED)
set(ostral_tools ${CMAKE_CURRENT_LIST_DIR}/tools)
set(ostral_unicode /usr/share/unicode)
set(ostral_generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(ostral_resource ${CMAKE_BINARY_DIR}/bin/Resource)

set(ostral_unicode_tables ${ostral_generated}/UnicodeTables.inc)
add_custom_command(OUTPUT ${ostral_unicode_tables}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ostral_generated}
  COMMAND ${DRAVO_PYTHON3} ${ostral_tools}/make_unicode_tables.py
          ${ostral_unicode}/Scripts.txt ${ostral_unicode}/EastAsianWidth.txt ${ostral_unicode_tables}
  DEPENDS ${ostral_tools}/make_unicode_tables.py ${ostral_unicode}/Scripts.txt ${ostral_unicode}/EastAsianWidth.txt
  COMMENT "Generating the character-class tables")

set(hyph_en /usr/share/hyphen/hyph_en_US.dic)
set(hyph_de /usr/share/hyphen/hyph_de_DE.dic)
set(hyphen_files ${ostral_resource}/Hyphen/en.pattern ${ostral_resource}/Hyphen/en.pattern.exception
                 ${ostral_resource}/Hyphen/de.pattern)
add_custom_command(OUTPUT ${hyphen_files}
  COMMAND ${DRAVO_PYTHON3} ${ostral_tools}/make_resources.py hyphen ${hyph_en} ${hyph_de} ${ostral_resource}/Hyphen
  DEPENDS ${ostral_tools}/make_resources.py ${hyph_en} ${hyph_de}
  COMMENT "Generating the hyphenation patterns")

file(GLOB ostral_texts_en /usr/share/man/man1/dpkg*.1.gz)
file(GLOB ostral_texts_de /usr/share/man/de/man1/dpkg*.1.gz)
list(PREPEND ostral_texts_en /usr/share/common-licenses/GPL-3)
if(NOT ostral_texts_de)
  message(FATAL_ERROR "German manual pages of dpkg (/usr/share/man/de/man1/dpkg*.1.gz) are needed for the language profiles")
endif()
set(guess_files ${ostral_resource}/GuessLanguage/Blocks.txt ${ostral_resource}/GuessLanguage/en.txt
                ${ostral_resource}/GuessLanguage/de.txt)
add_custom_command(OUTPUT ${guess_files}
  COMMAND ${DRAVO_PYTHON3} ${ostral_tools}/make_resources.py guess ${ostral_unicode}/Blocks.txt
          ${ostral_resource}/GuessLanguage --en ${ostral_texts_en} --de ${ostral_texts_de}
  DEPENDS ${ostral_tools}/make_resources.py ${ostral_unicode}/Blocks.txt ${ostral_texts_en} ${ostral_texts_de}
  COMMENT "Generating the language-guess tables")

add_custom_target(ostral_resources ALL DEPENDS ${hyphen_files} ${guess_files})
