/*
 * Checks the basic types the platform code rests on: wide strings, the owning list, result codes
 * and printf-style log formatting. The list test counts live objects through a global counter to
 * see whether elements are really deleted. One table of codes and names serves both result tests,
 * so a new code added there is checked for its text, its failure state and its uniqueness.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include <cstdarg>
#include <cstring>

#include "log/Printf.h"
#include "osp/Collection.h"
#include "osp/Result.h"
#include "osp/String.h"

using Osp::Base::String;

TEST(String, KeepsTextAsWideCharacters) {
  String path("/Res/240x400/Video/talking.avi.3GP");
  EXPECT_EQ(std::wstring(path.GetPointer()), L"/Res/240x400/Video/talking.avi.3GP");
  String wide(L"");
  EXPECT_EQ(wide.GetLength(), 0);
  String text("ERROR: ");
  text.Append(String("E_FAILURE"));
  EXPECT_EQ(text.ToUtf8(), "ERROR: E_FAILURE");
  String copy(text);
  EXPECT_TRUE(copy.Equals(text));
  // Three bytes go in and two characters come out, as the last two bytes encode a single one.
  EXPECT_EQ(String("h\xC3\xA9").GetLength(), 2) << "UTF-8 is decoded";
  EXPECT_EQ(String("h\xC3\xA9").ToUtf8(), "h\xC3\xA9");
  // The cast picks the narrow-character constructor; a null pointer gives an empty string.
  EXPECT_EQ(String(static_cast<const char*>(nullptr)).GetLength(), 0);
}

namespace {

// Goes up and down with the Counted objects in existence, so it must be back at 0 once the list
// has deleted its elements.
int alive = 0;
struct Counted : Osp::Base::Object {
  Counted() { ++alive; }
  ~Counted() override { --alive; }
};

}  // namespace

TEST(ArrayList, RemoveAllWithDeletionReleasesTheElements) {
  auto* list = new Osp::Base::Collection::ArrayList();
  ASSERT_EQ(list->Construct(10), E_SUCCESS);
  Osp::Base::Collection::IList& asList = *list;
  // The elements come from new because RemoveAll(true) deletes them. Twelve are added to a list
  // constructed for ten, which forces it to grow.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(asList.Add(*new Counted()), E_SUCCESS);
  EXPECT_EQ(asList.GetCount(), 12) << "grows past its initial capacity";
  EXPECT_EQ(alive, 12);
  asList.RemoveAll(true);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(asList.GetCount(), 0);
  delete list;

  Osp::Base::Collection::ArrayList unconstructed;
  // Lives on the stack, which is fine only because the refused Add leaves the list without it.
  Counted kept;
  EXPECT_NE(unconstructed.Add(kept), E_SUCCESS);
}

// Every code the platform defines, as the application's log shows it.
constexpr std::pair<result, const char*> kEveryCode[] = {
    {E_SUCCESS, "E_SUCCESS"},
    {E_FAILURE, "E_FAILURE"},
    {E_OUT_OF_MEMORY, "E_OUT_OF_MEMORY"},
    {E_INVALID_ARG, "E_INVALID_ARG"},
    {E_INVALID_STATE, "E_INVALID_STATE"},
    {E_OUT_OF_RANGE, "E_OUT_OF_RANGE"},
    {E_OVERFLOW, "E_OVERFLOW"},
    {E_UNDERFLOW, "E_UNDERFLOW"},
    {E_OBJ_NOT_FOUND, "E_OBJ_NOT_FOUND"},
    {E_OBJ_ALREADY_EXIST, "E_OBJ_ALREADY_EXIST"},
    {E_FILE_NOT_FOUND, "E_FILE_NOT_FOUND"},
    {E_INVALID_FORMAT, "E_INVALID_FORMAT"},
    {E_UNSUPPORTED_FORMAT, "E_UNSUPPORTED_FORMAT"},
    {E_INVALID_DATA, "E_INVALID_DATA"},
    {E_ILLEGAL_ACCESS, "E_ILLEGAL_ACCESS"},
    {E_INIT_FAILED, "E_INIT_FAILED"},
    {E_SYSTEM, "E_SYSTEM"},
    {E_DEVICE_BUSY, "E_DEVICE_BUSY"},
    {E_DEVICE_UNAVAILABLE, "E_DEVICE_UNAVAILABLE"},
    {E_DEVICE_FAILED, "E_DEVICE_FAILED"},
    {E_INVALID_OPERATION, "E_INVALID_OPERATION"},
    {E_UNSUPPORTED_OPERATION, "E_UNSUPPORTED_OPERATION"},
    {E_END_OF_FILE, "E_END_OF_FILE"},
};

TEST(GetErrorMessage, NamesEveryCodeAndGivesUnknownOnesATextOfTheirOwn) {
  for (const auto& [code, name] : kEveryCode) EXPECT_STREQ(GetErrorMessage(code), name);
  // None of these values may be in the table. Their text must carry the unknown prefix and match
  // no known name, so a log never shows a wrong code.
  for (result unknown : {0x1u, 0x12345678u, 0xFFFFFFFFu}) {
    const std::string text = GetErrorMessage(unknown);
    EXPECT_TRUE(text.starts_with("E_UNKNOWN(")) << text;
    for (const auto& [code, name] : kEveryCode) EXPECT_NE(text, name);
  }
}

TEST(ResultCodes, EveryFailureIsFailedAndDistinct) {
  std::set<result> seen;
  for (const auto& [code, name] : kEveryCode) {
    EXPECT_EQ(IsFailed(code), code != E_SUCCESS) << name;
    // insert reports false in second when the value is already there, which exposes two names
    // sharing one number.
    EXPECT_TRUE(seen.insert(code).second) << name << " shares its value";
  }
}

namespace {

// Packs the variable arguments into the va_list that FormatV takes. Nothing checks them against
// the format, so the types must match the conversions by hand.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = osp::log::FormatV(format, args);
  va_end(args);
  return text;
}

}  // namespace

TEST(LogFormat, NarrowWideAndIntegerConversions) {
  EXPECT_EQ(Format("[Error] __pAudioIn->Prepare failed..%d ", -5), "[Error] __pAudioIn->Prepare failed..-5 ");
  EXPECT_EQ(Format("Result: %s", "E_SUCCESS"), "Result: E_SUCCESS");
  EXPECT_EQ(Format("OnPlayerErrorOccurred(): %S", L"ERROR: x"), "OnPlayerErrorOccurred(): ERROR: x");
  // Wide text comes out as UTF-8, and the width pads on the left: two letters in a field of five
  // get three spaces.
  EXPECT_EQ(Format("%ls|%5S|", L"\u00e9", L"ab"), "\xC3\xA9|   ab|");
  EXPECT_EQ(Format("[Error][%s][%d] start", "E_FAILURE", 1), "[Error][E_FAILURE][1] start");
  EXPECT_EQ(Format("100%% %s %S", static_cast<const char*>(nullptr), static_cast<const wchar_t*>(nullptr)),
            "100% (null) (null)");
  // 2.25 lies exactly between 2.2 and 2.3 and is expected to round to the even digit, then to be
  // padded to five characters.
  EXPECT_EQ(Format("%lld %u %x %5.1f", 1LL << 40, 7u, 255, 2.25), "1099511627776 7 ff   2.2");
  // A percent sign with no conversion after it is kept as text.
  EXPECT_EQ(Format("trailing %"), "trailing %");
}
