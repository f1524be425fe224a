# Writes the page's key numbers from the game's key list (the KEY and MOD
# rows of src/platform/host/keys.h), so the two cannot differ:
#   cmake -DKEYS_H=.../keys.h -DOUT=.../keys.js -P keys_js.cmake
# The page reads them as Module.kelKeys.KEY.RETURN, Module.kelKeys.MOD.CTRL.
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
file(WRITE ${OUT} "// Made by web/keys_js.cmake from src/platform/host/keys.h: the numbers
// the game knows its keys and modifiers by.
Module.kelKeys = {
  KEY: {
${keys}  },
  MOD: {
${mods}  },
};
")
