# Writes the page's key numbers from the game's key list (the KEY and MOD
# rows of src/platform/host/keys.h) and its input events' kinds (the
# InputEvent::Kind list of src/platform/host/backend.h), so the page and
# the game cannot differ:
#   cmake -DKEYS_H=.../keys.h -DBACKEND_H=.../backend.h -DOUT=.../keys.js -P keys_js.cmake
# The page reads them as Module.kelKeys.KEY.RETURN, Module.kelKeys.MOD.CTRL,
# Module.kelKeys.KIND.MOUSE_DOWN.
file(STRINGS ${KEYS_H} rows REGEX "^ *(KEY|MOD)\\(")
# The rows' line-continuing backslashes would hide the list's separators.
string(REPLACE "\\" "" rows "${rows}")
set(keys "")
set(mods "")
foreach(row IN LISTS rows)
  if(NOT row MATCHES "^ *(KEY|MOD)\\(([A-Za-z0-9]+), ([0-9]+),")
    message(FATAL_ERROR "${KEYS_H}: a row the page's generator cannot read: ${row}")
  endif()
  set(kind ${CMAKE_MATCH_1})
  set(number ${CMAKE_MATCH_3})
  # KeypadEnter -> KEYPAD_ENTER
  string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" name "${CMAKE_MATCH_2}")
  string(TOUPPER "${name}" name)
  if(kind STREQUAL "KEY")
    string(APPEND keys "    ${name}: ${number},\n")
  else()
    string(APPEND mods "    ${name}: ${number},\n")
  endif()
endforeach()
if(keys STREQUAL "" OR mods STREQUAL "")
  message(FATAL_ERROR "${KEYS_H}: no KEY or no MOD rows found")
endif()
# The kinds are numbered by their place in the list, from None = 0; a kind
# given a number of its own would break that, so it is refused.
file(READ ${BACKEND_H} backend)
if(NOT backend MATCHES "enum Kind {([^}]*)}")
  message(FATAL_ERROR "${BACKEND_H}: no enum Kind { ... } found")
endif()
string(REGEX REPLACE "//[^\n]*" "" list "${CMAKE_MATCH_1}")
if(list MATCHES "=")
  message(FATAL_ERROR "${BACKEND_H}: an InputEvent::Kind with a number of its own: the page's generator numbers them in order")
endif()
string(REGEX REPLACE "[ \n]" "" list "${list}")
string(REPLACE "," ";" list "${list}")
set(kinds "")
set(number 0)
foreach(name IN LISTS list)
  if(name STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" name "${name}")
  string(TOUPPER "${name}" name)
  string(APPEND kinds "    ${name}: ${number},\n")
  math(EXPR number "${number} + 1")
endforeach()
if(NOT kinds MATCHES "^    NONE: 0,")
  message(FATAL_ERROR "${BACKEND_H}: InputEvent::Kind does not start with None")
endif()
file(WRITE ${OUT} "// Made by web/keys_js.cmake from src/platform/host/keys.h and backend.h:
// the numbers the game knows its keys, modifiers and input events by.
Module.kelKeys = {
  KEY: {
${keys}  },
  MOD: {
${mods}  },
  KIND: {
${kinds}  },
};
")
