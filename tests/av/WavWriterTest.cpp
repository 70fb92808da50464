/*
 * Drives WavWriter against real files and reads the result back as raw bytes, so the header fields
 * are checked directly and not through a decoder. FindChunk walks the chunk list with the
 * little-endian readers, and the tests compare the offsets and sizes it returns with the samples
 * they wrote. Each test has a scratch folder of its own, whose listing also shows whether a
 * temporary file was left. The usual order is Open, Write, Close; other cases drop the writer
 * without Close, fail in Open, or close part-way through a frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "TestFiles.h"
#include "av/WavWriter.h"

namespace osp::av {
namespace {

// The top byte is widened to unsigned before the shift: as an int, a byte of 0x80 or more moved up
// by 24 would run into the sign bit. Nothing checks the range, so the caller makes sure that at +
// 3 lies inside the buffer.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Where a chunk's body starts, and its size, from the chunks after "WAVE".
struct Chunk {
  // Zero means the chunk was not found: a real body starts at 20 or later, after the 12-byte file
  // header and the chunk's own 8 bytes.
  std::size_t at = 0;
  std::uint32_t size = 0;
};
Chunk FindChunk(const std::vector<std::uint8_t>& b, const std::string& id) {
  // Starts past "RIFF", the size and "WAVE". A step is the 8-byte chunk header, the body and a
  // padding byte when the size is odd: a 16-byte body at 12 leads to 36, and a size of 3 would
  // step by 12. The condition keeps the id and size readable before Le32 touches them.
  for (std::size_t at = 12; at + 8 <= b.size(); at += 8 + Le32(b, at + 4) + (Le32(b, at + 4) & 1)) {
    if (std::string(b.begin() + at, b.begin() + at + 4) == id) return {at + 8, Le32(b, at + 4)};
  }
  return {};
}

TEST(WavWriter, WritesAHeaderWithTheRightSizes) {
  test::ScratchDir dir;
  WavWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(dir / "a.wav", 22050, 2, error)) << error;
  const std::int16_t first[] = {1, -1, 32767, -32768};
  // 0x1234 has two different bytes, so a swapped byte order shows.
  const std::int16_t second[] = {0x1234, 0};
  writer.Write(first);
  writer.Write(second);
  ASSERT_TRUE(writer.Close(error)) << error;

  auto b = test::ReadBytes(dir / "a.wav");
  // 44 is 12 for the file header, 24 for "fmt " and 8 for the "data" header; the six samples add
  // 12. Stopping here keeps the fixed offsets below inside the buffer.
  ASSERT_GE(b.size(), 44u + 12u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF size leaves out the id and the size field itself, 8 bytes in all.
  EXPECT_EQ(Le32(b, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");
  const Chunk fmt = FindChunk(b, "fmt ");
  ASSERT_EQ(fmt.size, 16u);
  EXPECT_EQ(Le16(b, fmt.at), 1);            // PCM
  EXPECT_EQ(Le16(b, fmt.at + 2), 2);        // channels
  EXPECT_EQ(Le32(b, fmt.at + 4), 22050u);   // rate
  // Bytes per second: 22050 frames of two 2-byte samples, 88200.
  EXPECT_EQ(Le32(b, fmt.at + 8), 22050u * 4);
  EXPECT_EQ(Le16(b, fmt.at + 12), 4);   // bytes per frame
  EXPECT_EQ(Le16(b, fmt.at + 14), 16);  // bits
  const Chunk data = FindChunk(b, "data");
  ASSERT_EQ(data.size, 12u);
  // The samples must end the file, which is also what lets the slice below run to b.end().
  ASSERT_EQ(data.at + data.size, b.size());
  const std::vector<std::uint8_t> samples(b.begin() + static_cast<std::ptrdiff_t>(data.at), b.end());
  EXPECT_EQ(samples, (std::vector<std::uint8_t>{0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80, 0x34,
                                                0x12, 0x00, 0x00}));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"a.wav"});
}

TEST(WavWriter, LargeWritesAreKeptWhole) {
  test::ScratchDir dir;
  WavWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(dir / "long.wav", 48000, 1, error)) << error;
  std::vector<std::int16_t> samples(100'000);
  // The cast wraps after 32767, so the values repeat every 65536 samples.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i);
  writer.Write(samples);
  ASSERT_TRUE(writer.Close(error)) << error;
  auto b = test::ReadBytes(dir / "long.wav");
  const Chunk data = FindChunk(b, "data");
  ASSERT_EQ(data.size, 200'000u);
  ASSERT_EQ(data.at + data.size, b.size());
  // Sample 77,777 lies 155,554 bytes into the body and holds 77,777 - 65,536 = 12,241, so a lost
  // or shifted stretch before it would show.
  EXPECT_EQ(Le16(b, data.at + 2 * 77'777), static_cast<std::uint16_t>(77'777));
}

std::uint64_t Le64(const std::vector<std::uint8_t>& b, std::size_t at) {
  return Le32(b, at) | (std::uint64_t{Le32(b, at + 4)} << 32);
}

// Past the 4 GiB a RIFF header can count, the file becomes RF64: the real
// sizes go into its ds64 chunk and the 32-bit fields say "see there".
TEST(WavWriter, ARecordingPastFourGibibytesBecomesRf64) {
  test::ScratchDir dir;
  // 4 GiB plus 2 MiB, a whole number of the 2 MiB blocks written below: 2049 of them, so the loop
  // ends on exactly this size.
  constexpr std::uint64_t kDataBytes = (std::uint64_t{1} << 32) + (std::uint64_t{1} << 21);
  const auto space = std::filesystem::space(dir.path());
  if (space.available < kDataBytes + (std::uint64_t{1} << 30))
    GTEST_SKIP() << "needs 5 GiB free in " << dir.path() << " for a recording past 4 GiB";
  WavWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(dir / "long.wav", 48000, 1, error)) << error;
  std::vector<std::int16_t> block(1 << 20);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::int16_t>(i);
  for (std::uint64_t written = 0; written < kDataBytes; written += 2 * block.size()) writer.Write(block);
  ASSERT_FALSE(writer.Failed());
  ASSERT_TRUE(writer.Close(error)) << error;

  const auto fileSize = std::filesystem::file_size(dir / "long.wav");
  // The file is too big to load, so only its start is read, where the ds64 chunk and the "data"
  // header are looked for.
  std::vector<std::uint8_t> head(4096);
  std::ifstream(dir / "long.wav", std::ios::binary).read(reinterpret_cast<char*>(head.data()), 4096);
  EXPECT_EQ(std::string(head.begin(), head.begin() + 4), "RF64");
  EXPECT_EQ(Le32(head, 4), 0xFFFFFFFFu);
  const Chunk ds64 = FindChunk(head, "ds64");
  ASSERT_GE(ds64.size, 24u);
  EXPECT_EQ(Le64(head, ds64.at), fileSize - 8);   // RIFF size
  EXPECT_EQ(Le64(head, ds64.at + 8), kDataBytes);  // data size
  const auto data = std::search(head.begin(), head.end(), std::begin("data"), std::end("data") - 1);
  ASSERT_NE(data, head.end());
  EXPECT_EQ(Le32(head, static_cast<std::size_t>(data - head.begin()) + 4), 0xFFFFFFFFu);
  // What is not sample data must be just the bytes up to the end of the "data" header, so nothing
  // follows the samples.
  EXPECT_EQ(fileSize - kDataBytes, static_cast<std::uint64_t>(data - head.begin()) + 8);
}

TEST(WavWriter, NothingAppearsBeforeClose) {
  test::ScratchDir dir;
  test::WriteText(dir / "a.wav", "previous");
  {
    WavWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(dir / "a.wav", 8000, 1, error)) << error;
    std::vector<std::int16_t> samples(1000, 5);
    writer.Write(samples);
    EXPECT_EQ(test::ReadBytes(dir / "a.wav").size(), 8u);  // the old file, untouched
    // The unfinished file has no name, so a run killed now leaves nothing.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"a.wav"});
  }
  // Dropped without Close: the old file stays and the temporary one is gone.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"a.wav"});
  EXPECT_EQ(test::ReadBytes(dir / "a.wav").size(), 8u);
}

// A symbolic link as the output keeps pointing where it did: the file it
// names is what gets replaced.
TEST(WavWriter, AnOutputThatIsASymbolicLinkReplacesTheFileItNames) {
  test::ScratchDir dir;
  test::WriteText(dir / "real.wav", "previous");
  std::filesystem::create_symlink(dir / "real.wav", dir / "link.wav");
  WavWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(dir / "link.wav", 8000, 1, error)) << error;
  writer.Write(std::vector<std::int16_t>(100, 7));
  ASSERT_TRUE(writer.Close(error)) << error;
  // Renaming the new file onto the link's own path would have turned the link into a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.wav"));
  EXPECT_EQ(FindChunk(test::ReadBytes(dir / "real.wav"), "data").size, 200u);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"link.wav", "real.wav"}));
}

TEST(WavWriter, Errors) {
  test::ScratchDir dir;
  WavWriter writer;
  std::string error;
  EXPECT_FALSE(writer.Open(dir / "none" / "a.wav", 8000, 1, error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_NE(error.find((dir / "none" / "a.wav").string()), std::string::npos) << error;
  EXPECT_FALSE(writer.Open(dir / "a.wav", 0, 1, error));
  EXPECT_NE(error.find("unsupported"), std::string::npos) << error;
  EXPECT_FALSE(writer.Open(dir / "a.wav", 8000, 0, error));
  // The failed Open calls must leave the writer closed yet usable: Close is refused here, and the
  // same writer opens normally below.
  EXPECT_FALSE(writer.Close(error));
  EXPECT_NE(error.find("not open"), std::string::npos) << error;

  ASSERT_TRUE(writer.Open(dir / "a.wav", 8000, 2, error)) << error;
  // Three samples in two channels end in the middle of the second frame. Close has to refuse that,
  // and the folder must stay empty.
  const std::int16_t oneAndAHalfFrames[] = {1, 2, 3};
  writer.Write(oneAndAHalfFrames);
  EXPECT_FALSE(writer.Close(error));
  EXPECT_NE(error.find("part-way"), std::string::npos) << error;
  EXPECT_TRUE(dir.List().empty());
}

}  // namespace
}  // namespace osp::av
