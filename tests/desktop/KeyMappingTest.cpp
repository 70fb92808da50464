/*
 * Checks how desktop input is sorted into phone keys and window commands, and how window notices
 * become foreground and background changes. Key presses are looked up by keycode, typed characters
 * by their text, and window commands by keycode plus modifiers. The key tests walk tables of
 * independent rows, while the visibility test drives one object through a sequence where each
 * answer depends on the calls before it.
 */
#include "KeyMapping.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include "Visibility.h"
#include "osp/Controls.h"

namespace mimlow::desktop {
namespace {

using namespace Osp::Ui;

TEST(KeyMapping, DesktopKeysStandForPhoneKeys) {
  struct Case {
    SDL_Keycode key;
    std::optional<int> code;
  };
  // A nullopt row means the key must give no phone key here. Digits, star and hash are such rows
  // because SDL can report one press as both a key and text, so mapping both would enter the
  // character twice.
  const Case cases[] = {
      {SDLK_LEFT, KEY_LEFT},         {SDLK_RIGHT, KEY_RIGHT},       {SDLK_UP, KEY_UP},
      {SDLK_DOWN, KEY_DOWN},         {SDLK_RETURN, KEY_ENTER},      {SDLK_KP_ENTER, KEY_ENTER},
      {SDLK_SPACE, KEY_SPACE},       {SDLK_BACKSPACE, KEY_BACKSPACE},
      {SDLK_c, KEY_CAMERA},          {SDLK_PAGEUP, KEY_SIDE_UP},    {SDLK_PAGEDOWN, KEY_SIDE_DOWN},
      {SDLK_ESCAPE, KEY_CLEAR},      {SDLK_HOME, KEY_OK},           {SDLK_TAB, KEY_SWITCH},
      {SDLK_END, KEY_END},           {SDLK_a, std::nullopt},        {SDLK_F1, std::nullopt},
      {SDLK_LSHIFT, std::nullopt},
      // These come from the text they type.
      {SDLK_0, std::nullopt},        {SDLK_KP_9, std::nullopt},     {SDLK_KP_MULTIPLY, std::nullopt},
      {SDLK_HASH, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.key));
    EXPECT_EQ(PhoneKeyFor(c.key), c.code);
  }
}

TEST(KeyMapping, TypedDigitsStarAndHashArePhoneKeys) {
  struct Case {
    const char* text;
    std::optional<int> code;
  };
  // Only a string of exactly one known character maps: "12" gives nothing although KEY_1 and KEY_2
  // might seem to fit, and neither does the empty string or a two-byte UTF-8 letter.
  const Case cases[] = {
      {"0", KEY_0}, {"7", KEY_7}, {"9", KEY_9}, {"*", KEY_ASTERISK}, {"#", KEY_SHARP},
      {"&", std::nullopt}, {"a", std::nullopt}, {"", std::nullopt}, {"12", std::nullopt}, {"\xc3\xa9", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PhoneKeyForText(c.text), c.code);
  }
}

TEST(KeyMapping, TheWindowKeepsItsOwnKeys) {
  struct Case {
    SDL_Keycode key;
    Uint16 modifiers;
    WindowCommand command;
  };
  // PhoneKeyFor sees no modifiers and answers KEY_ENTER for Return even with Alt held, so only
  // this lookup can tell the two apart. Modifiers count per key: Shift+M still mutes, Ctrl+M does
  // nothing.
  const Case cases[] = {
      {SDLK_RETURN, KMOD_LALT, WindowCommand::ToggleFullscreen},
      {SDLK_F11, KMOD_NONE, WindowCommand::ToggleFullscreen},
      {SDLK_RETURN, KMOD_NONE, WindowCommand::None},  // plain Enter is the phone's
      {SDLK_q, KMOD_LCTRL, WindowCommand::Quit},
      {SDLK_q, KMOD_RCTRL, WindowCommand::Quit},
      {SDLK_q, KMOD_NONE, WindowCommand::None},
      {SDLK_F10, KMOD_NONE, WindowCommand::ToggleScreen},
      {SDLK_F12, KMOD_NONE, WindowCommand::Screenshot},
      {SDLK_F9, KMOD_NONE, WindowCommand::Record},
      {SDLK_EQUALS, KMOD_LSHIFT, WindowCommand::ScaleUp},
      {SDLK_KP_PLUS, KMOD_NONE, WindowCommand::ScaleUp},
      {SDLK_MINUS, KMOD_NONE, WindowCommand::ScaleDown},
      {SDLK_KP_MINUS, KMOD_NONE, WindowCommand::ScaleDown},
      {SDLK_VOLUMEUP, KMOD_NONE, WindowCommand::VolumeUp},
      {SDLK_VOLUMEDOWN, KMOD_NONE, WindowCommand::VolumeDown},
      {SDLK_MUTE, KMOD_NONE, WindowCommand::Mute},
      {SDLK_AUDIOMUTE, KMOD_NONE, WindowCommand::Mute},
      {SDLK_m, KMOD_NONE, WindowCommand::Mute},
      {SDLK_m, KMOD_LSHIFT, WindowCommand::Mute},
      {SDLK_m, KMOD_LCTRL, WindowCommand::None},
      // The side keys stay the phone's.
      {SDLK_PAGEUP, KMOD_NONE, WindowCommand::None},
  };
  for (const Case& c : cases) {
    // All rows share one expectation, so the trace names the key that failed.
    SCOPED_TRACE(SDL_GetKeyName(c.key));
    EXPECT_EQ(WindowCommandFor(c.key, c.modifiers), c.command);
  }
}

// The order of calls matters, as v carries its state from line to line.
TEST(Visibility, EachChangeIsToldOnceHoweverManyNoticesArrive) {
  Visibility v;
  EXPECT_EQ(v.Shown(), Visibility::Change::None) << "starts in the foreground";
  EXPECT_EQ(v.Hidden(), Visibility::Change::ToBackground);
  EXPECT_EQ(v.Hidden(), Visibility::Change::None);  // minimised and hidden both arrive
  EXPECT_EQ(v.Shown(), Visibility::Change::ToForeground);
  EXPECT_EQ(v.Shown(), Visibility::Change::None);  // shown and restored both arrive
}

}  // namespace
}  // namespace mimlow::desktop
