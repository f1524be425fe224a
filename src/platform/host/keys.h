// The keys the game knows, each written once, in one row: its number (the
// same from every backend; the browser page's constants are generated from
// these rows by web/keys_js.cmake), the word kel-script names it by and the
// name SDL gives it. A key keeps its number; a new key takes the next one.
// Every key not listed comes as kKeyOther.
#pragma once

#include <iterator>
#include <optional>
#include <string_view>

namespace kel::platform {

// KEY(name in code, number, kel-script's word, SDL's name). One row a line:
// the page's generator reads them so.
#define KEL_KEYS(KEY)                              \
  KEY(Other, 0, "other", "")                       \
  KEY(Return, 1, "return", "Return")               \
  KEY(KeypadEnter, 2, "enter", "Keypad Enter")     \
  KEY(Escape, 3, "escape", "Escape")               \
  KEY(Space, 4, "space", "Space")                  \
  KEY(Tab, 5, "tab", "Tab")                        \
  KEY(Left, 6, "left", "Left")                     \
  KEY(Right, 7, "right", "Right")                  \
  KEY(Up, 8, "up", "Up")                           \
  KEY(Down, 9, "down", "Down")                     \
  KEY(H, 10, "h", "H")                             \
  KEY(V, 11, "v", "V")                             \
  KEY(P, 12, "p", "P")                             \
  KEY(S, 13, "s", "S")                             \
  KEY(L, 14, "l", "L")                             \
  KEY(Q, 15, "q", "Q")                             \
  KEY(M, 16, "m", "M")                             \
  KEY(I, 17, "i", "I")                             \
  KEY(F1, 18, "f1", "F1")                          \
  KEY(Question, 19, "question", "?")               \
  KEY(Plus, 20, "plus", "+")                       \
  KEY(Equals, 21, "equals", "=")                   \
  KEY(KeypadPlus, 22, "keypad_plus", "Keypad +")   \
  KEY(Minus, 23, "minus", "-")                     \
  KEY(KeypadMinus, 24, "keypad_minus", "Keypad -") \
  KEY(Zero, 25, "0", "0")                          \
  KEY(KeypadZero, 26, "keypad_0", "Keypad 0")

// The modifiers held with a key: MOD(name in code, bit, kel-script's word).
#define KEL_KEY_MODS(MOD) \
  MOD(Shift, 1, "shift")  \
  MOD(Ctrl, 2, "ctrl")    \
  MOD(Alt, 4, "alt")

enum Key : int {
#define KEL_KEY_ENUM(code, number, word, sdlName) kKey##code = number,
  KEL_KEYS(KEL_KEY_ENUM)
#undef KEL_KEY_ENUM
};

enum KeyMod : int {
#define KEL_MOD_ENUM(code, bit, word) kMod##code = bit,
  KEL_KEY_MODS(KEL_MOD_ENUM)
#undef KEL_MOD_ENUM
};

struct KeyName {
  Key key;
  std::string_view word;     // kel-script's
  std::string_view sdlName;  // as SDL_GetKeyName spells it; empty: none
};

inline constexpr KeyName kKeyNames[] = {
#define KEL_KEY_ROW(code, number, word, sdlName) {kKey##code, word, sdlName},
    KEL_KEYS(KEL_KEY_ROW)
#undef KEL_KEY_ROW
};

struct KeyModName {
  KeyMod mod;
  std::string_view word;  // kel-script's
};

inline constexpr KeyModName kKeyModNames[] = {
#define KEL_MOD_ROW(code, bit, word) {kMod##code, word},
    KEL_KEY_MODS(KEL_MOD_ROW)
#undef KEL_MOD_ROW
};

// Every modifier bit the game knows.
constexpr int AllKeyMods() {
  int bits = 0;
  for (const KeyModName& m : kKeyModNames) bits |= m.mod;
  return bits;
}
inline constexpr int kModAll = AllKeyMods();

// The numbers run 0, 1, 2 ... in the rows' order, so a number from outside
// (the page's) names a key exactly when it is below the count.
constexpr bool KeyNumbersRunInOrder() {
  for (int i = 0; i < static_cast<int>(std::size(kKeyNames)); ++i)
    if (kKeyNames[i].key != i) return false;
  return true;
}
static_assert(KeyNumbersRunInOrder(), "each key takes the next number");

constexpr bool KnownKey(int number) { return number >= 0 && number < static_cast<int>(std::size(kKeyNames)); }

constexpr std::optional<Key> KeyByWord(std::string_view word) {
  for (const KeyName& k : kKeyNames)
    if (k.word == word) return k.key;
  return std::nullopt;
}

constexpr std::optional<KeyMod> KeyModByWord(std::string_view word) {
  for (const KeyModName& m : kKeyModNames)
    if (m.word == word) return m.mod;
  return std::nullopt;
}

}  // namespace kel::platform
