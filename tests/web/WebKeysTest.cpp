/*
 * Checks that key names from the browser map to the same phone keys as the desktop's SDL key codes
 * and typed text, with the desktop mapping as the expected value.
 */
#include "WebKeys.h"

#include <gtest/gtest.h>

#include "KeyMapping.h"

namespace mimlow::web {
namespace {

// The same key on the desktop and in the browser is the same phone key.
TEST(WebKeys, BrowserKeysStandForTheDesktopsPhoneKeys) {
  struct Case {
    const char* domKey;
    SDL_Keycode desktopKey;
  };
  // The browser's name for a letter changes with Shift while SDL's key code does not, so both c
  // and C pair with SDLK_c.
  const Case cases[] = {
      {"ArrowLeft", SDLK_LEFT}, {"ArrowRight", SDLK_RIGHT}, {"ArrowUp", SDLK_UP},         {"ArrowDown", SDLK_DOWN},
      {"Enter", SDLK_RETURN},   {" ", SDLK_SPACE},          {"Backspace", SDLK_BACKSPACE}, {"Escape", SDLK_ESCAPE},
      {"c", SDLK_c},            {"C", SDLK_c},              {"PageUp", SDLK_PAGEUP},       {"PageDown", SDLK_PAGEDOWN},
      {"Home", SDLK_HOME},      {"Tab", SDLK_TAB},          {"End", SDLK_END},             {"a", SDLK_a},
      {"F1", SDLK_F1},          {"Shift", SDLK_LSHIFT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.domKey);
    EXPECT_EQ(PhoneKeyFor(c.domKey), desktop::PhoneKeyFor(c.desktopKey));
  }
}

TEST(WebKeys, TypedDigitsStarAndHashAreTheDesktopsToo) {
  for (const char* text : {"0", "5", "9", "*", "#"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(PhoneKeyFor(text), desktop::PhoneKeyForText(text));
    // Equality alone would also hold if both mappings gave no key, so a value is required too.
    EXPECT_TRUE(PhoneKeyFor(text).has_value());
  }
  for (const char* other : {"", "00", "Digit1", "+", "Unidentified"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(PhoneKeyFor(other), std::nullopt);
  }
}

}  // namespace
}  // namespace mimlow::web
