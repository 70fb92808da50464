/*
 * Exercises the platform's basic building blocks without starting an application: strings, the
 * array list, result codes and the log formatter. The string and formatter tests compare converted
 * text with literals, often written as raw UTF-8 bytes. The list test follows ownership through a
 * counter that its elements raise and lower. Both result code tests walk one shared table, so a
 * code missing from that table is checked by neither.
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
  // C3 A9 is one character in UTF-8, so these three bytes become two wide characters; the length
  // counts characters, not bytes.
  EXPECT_EQ(String("h\xC3\xA9").GetLength(), 2) << "UTF-8 is decoded";
  EXPECT_EQ(String("h\xC3\xA9").ToUtf8(), "h\xC3\xA9");
  // The cast selects the narrow constructor, since a wide one exists too. A null pointer gives an
  // empty string.
  EXPECT_EQ(String(static_cast<const char*>(nullptr)).GetLength(), 0);
}

namespace {

// Elements of type Counted that exist now. The list test needs it to start at zero and reads it to
// see whether destructors ran.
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
  // The elements must come from new, because RemoveAll(true) below deletes them. Twelve of them
  // exceed the ten asked of Construct by two.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(asList.Add(*new Counted()), E_SUCCESS);
  EXPECT_EQ(asList.GetCount(), 12) << "grows past its initial capacity";
  EXPECT_EQ(alive, 12);
  asList.RemoveAll(true);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(asList.GetCount(), 0);
  delete list;

  // Add before Construct has to report an error. The element lives on the stack here, so this list
  // must never be told to delete it. It also raises the counter to 1, which is why the check for
  // zero comes earlier.
  Osp::Base::Collection::ArrayList unconstructed;
  Counted kept;
  EXPECT_NE(unconstructed.Add(kept), E_SUCCESS);
}

// Every code the platform defines: its value, as results are compared and
// traced, and its text, as the application's log shows it.
struct Code {
  // Spelled as a number apart from the symbol, so that renumbering a constant shows up as a
  // mismatch.
  result value;
  result symbol;
  const char* text;
};
constexpr Code kEveryCode[] = {
    {0x00000000u, E_SUCCESS, "E_SUCCESS"},
    {0x80000001u, E_FAILURE, "E_FAILURE"},
    {0x80000002u, E_OUT_OF_MEMORY, "E_OUT_OF_MEMORY"},
    {0x80000003u, E_INVALID_ARG, "E_INVALID_ARG"},
    {0x80000004u, E_INVALID_STATE, "E_INVALID_STATE"},
    {0x80000005u, E_OUT_OF_RANGE, "E_OUT_OF_RANGE"},
    {0x80000006u, E_OVERFLOW, "E_OVERFLOW"},
    {0x80000007u, E_UNDERFLOW, "E_UNDERFLOW"},
    {0x80000008u, E_OBJ_NOT_FOUND, "E_OBJ_NOT_FOUND"},
    {0x80000009u, E_OBJ_ALREADY_EXIST, "E_OBJ_ALREADY_EXIST"},
    {0x8000000Au, E_FILE_NOT_FOUND, "E_FILE_NOT_FOUND"},
    {0x8000000Bu, E_INVALID_FORMAT, "E_INVALID_FORMAT"},
    {0x8000000Cu, E_UNSUPPORTED_FORMAT, "E_UNSUPPORTED_FORMAT"},
    {0x8000000Du, E_INVALID_DATA, "E_INVALID_DATA"},
    {0x8000000Eu, E_ILLEGAL_ACCESS, "E_ILLEGAL_ACCESS"},
    {0x8000000Fu, E_INIT_FAILED, "E_INIT_FAILED"},
    {0x80000010u, E_SYSTEM, "E_SYSTEM"},
    {0x80000011u, E_DEVICE_BUSY, "E_DEVICE_BUSY"},
    {0x80000012u, E_DEVICE_UNAVAILABLE, "E_DEVICE_UNAVAILABLE"},
    {0x80000013u, E_DEVICE_FAILED, "E_DEVICE_FAILED"},
    {0x80000014u, E_INVALID_OPERATION, "E_INVALID_OPERATION"},
    {0x80000015u, E_UNSUPPORTED_OPERATION, "E_UNSUPPORTED_OPERATION"},
    {0x80000016u, E_END_OF_FILE, "E_END_OF_FILE"},
};

TEST(GetErrorMessage, NamesEveryCodeAndGivesUnknownOnesATextOfTheirOwn) {
  for (const auto& [value, symbol, text] : kEveryCode) {
    EXPECT_EQ(symbol, value) << text;
    EXPECT_STREQ(GetErrorMessage(value), text);
  }
  // One small value, one in the middle and one with all bits set, none of them in the table.
  for (result unknown : {0x1u, 0x12345678u, 0xFFFFFFFFu}) {
    // Held as std::string so that the comparison with each table text below is by content and not
    // by pointer.
    const std::string text = GetErrorMessage(unknown);
    EXPECT_TRUE(text.starts_with("E_UNKNOWN(")) << text;
    for (const auto& code : kEveryCode) EXPECT_NE(text, code.text);
  }
}

TEST(ResultCodes, EveryFailureIsFailedAndDistinct) {
  std::set<result> seen;
  for (const auto& [value, symbol, text] : kEveryCode) {
    // Zero is the one value that counts as success; every other row must be reported as failed.
    EXPECT_EQ(IsFailed(value), value != 0) << text;
    EXPECT_TRUE(seen.insert(value).second) << text << " shares its value";
  }
}

namespace {

// Turns a variadic call into the va_list that FormatV takes. Nothing here checks the arguments
// against the format, so callers must pass exactly the types the conversions name.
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
  // Wide text comes out as UTF-8, so one accented character becomes two bytes. Width 5 pads the
  // two letters with three spaces.
  EXPECT_EQ(Format("%ls|%5S|", L"\u00e9", L"ab"), "\xC3\xA9|   ab|");
  EXPECT_EQ(Format("[Error][%s][%d] start", "E_FAILURE", 1), "[Error][E_FAILURE][1] start");
  EXPECT_EQ(Format("100%% %s %S", static_cast<const char*>(nullptr), static_cast<const wchar_t*>(nullptr)),
            "100% (null) (null)");
  // 2.25 is exact in binary and lies halfway, so one decimal rounds to the even digit, 2.2, which
  // width 5 then pads with two spaces.
  EXPECT_EQ(Format("%lld %u %x %5.1f", 1LL << 40, 7u, 255, 2.25), "1099511627776 7 ff   2.2");
  // A percent sign with no conversion after it is kept as text.
  EXPECT_EQ(Format("trailing %"), "trailing %");
}
