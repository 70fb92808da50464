#include <gtest/gtest.h>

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
  EXPECT_EQ(String("h\xC3\xA9").GetLength(), 2) << "UTF-8 is decoded";
  EXPECT_EQ(String("h\xC3\xA9").ToUtf8(), "h\xC3\xA9");
  EXPECT_EQ(String(static_cast<const char*>(nullptr)).GetLength(), 0);
}

namespace {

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
  for (int i = 0; i < 12; ++i) EXPECT_EQ(asList.Add(*new Counted()), E_SUCCESS);
  EXPECT_EQ(asList.GetCount(), 12) << "grows past its initial capacity";
  EXPECT_EQ(alive, 12);
  asList.RemoveAll(true);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(asList.GetCount(), 0);
  delete list;

  Osp::Base::Collection::ArrayList unconstructed;
  Counted kept;
  EXPECT_NE(unconstructed.Add(kept), E_SUCCESS);
}

TEST(GetErrorMessage, NamesEveryValue) {
  EXPECT_STREQ(GetErrorMessage(E_SUCCESS), "E_SUCCESS");
  EXPECT_STREQ(GetErrorMessage(E_INVALID_STATE), "E_INVALID_STATE");
  for (result unknown : {0x1u, 0x12345678u, 0xFFFFFFFFu}) {
    const char* text = GetErrorMessage(unknown);
    ASSERT_NE(text, nullptr);
    EXPECT_GT(std::strlen(text), 0u);
  }
}

TEST(ResultCodes, EveryFailureKeepsNonZeroLowBits) {
  for (result code = E_FAILURE; code <= E_END_OF_FILE; ++code) {
    EXPECT_NE(code & 0xFFFFu, 0u) << GetErrorMessage(code);
  }
}

namespace {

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
  EXPECT_EQ(Format("%ls|%5S|", L"\u00e9", L"ab"), "\xC3\xA9|   ab|");
  EXPECT_EQ(Format("[Error][%s][%d] start", "E_FAILURE", 1), "[Error][E_FAILURE][1] start");
  EXPECT_EQ(Format("100%% %s %S", static_cast<const char*>(nullptr), static_cast<const wchar_t*>(nullptr)),
            "100% (null) (null)");
  EXPECT_EQ(Format("%lld %u %x %5.1f", 1LL << 40, 7u, 255, 2.25), "1099511627776 7 ff   2.2");
  EXPECT_EQ(Format("trailing %"), "trailing %");
}
