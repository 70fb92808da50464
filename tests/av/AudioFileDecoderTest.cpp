/*
 * Checks the decoder that turns sound, read from a file or from bytes in memory, into unsigned
 * 8-bit mono at a requested rate. The inputs are made by the tests themselves: WAV files come from
 * WavWriter by way of MakeWav, and many cases then cut the bytes short or change header fields at
 * fixed offsets. Those offsets hold only for the plain 44-byte header that WavBytes returns. Good
 * input is compared with sample values, levels or lengths worked out from what was written. Bad
 * input must give no result and an error with a given text, while raw sound that stops early still
 * decodes and sets a warning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <algorithm>
#include <functional>

#include "TestClips.h"
#include "TestFiles.h"
#include "TestImages.h"
#include "av/AudioFileDecoder.h"
#include "av/PngWriter.h"
#include "av/WavWriter.h"

namespace osp::av {
namespace {

// The samples are interleaved: one for each channel of the first frame, then of the next. A failed
// ASSERT leaves only this helper, not the test that called it, so the caller runs on without a
// usable file. GoogleTest's ASSERT macros also need the function to return void.
void MakeWav(const std::filesystem::path& path, int rate, int channels,
             const std::vector<std::int16_t>& interleaved) {
  WavWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(path, rate, channels, error)) << error;
  writer.Write(interleaved);
  ASSERT_TRUE(writer.Close(error)) << error;
}

// Gives the bytes of a 16-bit WAV file with its fields where the tests expect them: RIFF size at
// 4, format tag at 20, channels at 22, sample rate at 24, byte rate at 28, frame size at 32, bits
// per sample at 34, data size at 40 and sound from 44 on.
std::vector<std::uint8_t> WavBytes(int rate, int channels, const std::vector<std::int16_t>& s) {
  test::ScratchDir dir;
  MakeWav(dir / "a.wav", rate, channels, s);
  auto bytes = test::ReadBytes(dir / "a.wav");
  // The plain 44-byte header, whose fields the tests below change: without
  // the chunk the writer keeps free for an RF64 header.
  if (std::string(bytes.begin() + 12, bytes.begin() + 16) == "JUNK") {
    // The chunk is an 8-byte head, its name and size, followed by its contents. Only the lowest
    // byte of the size is read, which is enough for contents under 256 bytes.
    bytes.erase(bytes.begin() + 12, bytes.begin() + 12 + 8 + bytes[16]);
    // The RIFF size counts what follows its own field, so it has to shrink with the erased chunk.
    // For 1000 mono samples the file is 2044 bytes and the field holds 2036, lowest byte first.
    const auto riffSize = static_cast<std::uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
  }
  return bytes;
}

// Input and output rates are equal, so no resampling blends neighbouring samples. A 16-bit value
// maps to value / 256 + 128: 16384 gives 64 + 128 = 192, and -256 gives 127. The largest input,
// 32767, must stay at 255 and not round up to 256, which would wrap to 0.
TEST(DecodeAudioFile, ConvertsSampleValuesToUnsigned8Bit) {
  test::ScratchDir dir;
  const std::vector<std::int16_t> in = {0, 32767, -32768, 16384, -16384, 256, -256};
  MakeWav(dir / "values.wav", 32000, 1, in);
  std::string error;
  auto out = DecodeAudioFileU8Mono(dir / "values.wav", 32000, error);
  ASSERT_TRUE(out) << error;
  EXPECT_EQ(*out, (std::vector<std::uint8_t>{128, 255, 0, 192, 64, 129, 127}));
}

TEST(DecodeAudioFile, ResamplesToTheRequestedRate) {
  struct Case {
    int inRate;
    int outRate;
  };
  // The pairs cover a whole-number ratio up and down, and two ratios that are not whole.
  for (Case c : {Case{48000, 32000}, Case{44100, 32000}, Case{8000, 32000}, Case{32000, 16000}}) {
    SCOPED_TRACE(std::to_string(c.inRate) + " -> " + std::to_string(c.outRate));
    test::ScratchDir dir;
    // One second of silence: the length must scale exactly, and silence stays silent.
    MakeWav(dir / "s.wav", c.inRate, 1, std::vector<std::int16_t>(c.inRate, 0));
    std::string error;
    auto out = DecodeAudioFileU8Mono(dir / "s.wav", c.outRate, error);
    ASSERT_TRUE(out) << error;
    // An exact length shows that nothing is lost at the end: a resampler holds back some samples
    // as delay, and without draining it the result would come out short.
    EXPECT_EQ(out->size(), static_cast<std::size_t>(c.outRate));
    EXPECT_TRUE(std::all_of(out->begin(), out->end(), [](std::uint8_t v) { return v == 128; }));
  }
}

TEST(DecodeAudioFile, KeepsALowToneAcrossResampling) {
  test::ScratchDir dir;
  // A square wave of 100 Hz at 48 kHz: after resampling, the level of each
  // half period must survive.
  std::vector<std::int16_t> in(48000);
  // 240 samples at 48 kHz last 5 ms, half a period of 100 Hz. The wave starts with its low half,
  // since i / 240 is 0 there.
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = (i / 240) % 2 ? 16384 : -16384;
  MakeWav(dir / "tone.wav", 48000, 1, in);
  std::string error;
  auto out = DecodeAudioFileU8Mono(dir / "tone.wav", 32000, error);
  ASSERT_TRUE(out) << error;
  ASSERT_EQ(out->size(), 32000u);
  // Middle of the first high and low half periods (160 samples each at 32 kHz).
  EXPECT_NEAR((*out)[80], 64, 3);
  // Output sample 240 lies at input sample 360, in the second half period, which is high: 16384 /
  // 256 + 128 = 192. Sample 80 lies at input sample 120, in the low one, and gives 64. The
  // tolerance leaves room for the ripple a resampling filter adds near the edges of a square wave.
  EXPECT_NEAR((*out)[240], 192, 3);
}

TEST(DecodeAudioFile, MixesChannelsToMono) {
  test::ScratchDir dir;
  std::vector<std::int16_t> opposite, same;
  for (int i = 0; i < 1000; ++i) {
    opposite.insert(opposite.end(), {12000, -12000});
    same.insert(same.end(), {8000, 8000});
  }
  // The two channels cancel when they are mixed, so silence in the result proves that both were
  // used; taking just one of them would give a level about 47 steps from 128.
  MakeWav(dir / "opposite.wav", 32000, 2, opposite);
  MakeWav(dir / "same.wav", 32000, 2, same);
  std::string error;
  auto cancelled = DecodeAudioFileU8Mono(dir / "opposite.wav", 32000, error);
  ASSERT_TRUE(cancelled) << error;
  ASSERT_EQ(cancelled->size(), 1000u);
  EXPECT_NEAR((*cancelled)[500], 128, 1);
  auto both = DecodeAudioFileU8Mono(dir / "same.wav", 32000, error);
  ASSERT_TRUE(both) << error;
  // 8000 is about 31 steps, so the full level is 159. Half of it would be about 144 and fail here.
  EXPECT_GT((*both)[500], 150);
}

TEST(DecodeAudioBytes, MatchesTheFileDecoder) {
  test::ScratchDir dir;
  std::vector<std::int16_t> in(4410);
  for (std::size_t i = 0; i < in.size(); ++i)
    in[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
  MakeWav(dir / "a.wav", 44100, 1, in);
  std::string error;
  auto fromFile = DecodeAudioFileU8Mono(dir / "a.wav", 32000, error);
  ASSERT_TRUE(fromFile) << error;
  auto fromMemory = DecodeAudioBytesU8Mono(test::ReadBytes(dir / "a.wav"), 32000, error);
  ASSERT_TRUE(fromMemory) << error;
  EXPECT_EQ(*fromFile, *fromMemory);
  // 4410 samples at 44.1 kHz are a tenth of a second, which is 3200 samples at 32 kHz.
  EXPECT_EQ(fromFile->size(), 3200u);
}

TEST(DecodeAudioFile, AcceptsAStreamedWavWithoutSizes) {
  // Recorders that cannot seek back leave the sizes at their maximum.
  auto bytes = WavBytes(32000, 1, std::vector<std::int16_t>(1000, 16384));
  // Offset 4 is the RIFF size and 40 the data size; both become 0xFFFFFFFF. All 1000 samples must
  // still come out, read to the end of the bytes.
  for (std::size_t at : {4u, 40u}) std::fill_n(bytes.begin() + at, 4, 0xFF);
  std::string error;
  auto out = DecodeAudioBytesU8Mono(bytes, 32000, error);
  ASSERT_TRUE(out) << error;
  EXPECT_EQ(*out, std::vector<std::uint8_t>(1000, 192));
}

// Raw sound is used as far as it goes; a file that holds less than its
// header promises says so, once, whether it is read once or, for its
// channels, twice.
TEST(DecodeAudioBytes, WarnsOfSoundShorterThanItsHeaderPromises) {
  // Writes the lowest count bytes of the value, lowest first, as WAV fields are stored. The value
  // is 64 bits wide so that the 8-byte sizes of the ds64 chunk can be written too.
  auto put = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  const auto second = [](int channels) {
    return WavBytes(8000, channels, std::vector<std::int16_t>(8000 * channels, 1000));
  };
  // The same second with a 64-bit header: its sizes are in a ds64 chunk in
  // place of the RIFF header's JUNK chunk.
  const auto rf64 = [&] {
    test::ScratchDir dir;
    MakeWav(dir / "a.wav", 8000, 1, std::vector<std::int16_t>(8000, 1000));
    auto bytes = test::ReadBytes(dir / "a.wav");
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "JUNK");
    EXPECT_EQ(bytes[16], 28);
    // The RIFF header takes 12 bytes, the JUNK chunk 8 + 28 and the format chunk 8 + 16, so the
    // data chunk starts at 72 and its sound at 80. The cut case below counts from that 80.
    const std::size_t data = 12 + 8 + 28 + 8 + 16;
    EXPECT_EQ(std::string(bytes.begin() + data, bytes.begin() + data + 4), "data");
    std::copy_n("RF64", 4, bytes.begin());
    std::copy_n("ds64", 4, bytes.begin() + 12);
    put(bytes, 4, 0xFFFFFFFF, 4);
    // The ds64 contents start at 20: RIFF size, data size and sample count of 8 bytes each, then a
    // 4-byte table length of 0. That makes 28 bytes, just what the JUNK chunk held, so nothing
    // after it moves. The 32-bit sizes at their maximum send the reader here.
    put(bytes, 20, bytes.size() - 8, 8);
    put(bytes, 28, 16000, 8);
    put(bytes, 36, 8000, 8);
    put(bytes, 44, 0, 4);
    put(bytes, data + 4, 0xFFFFFFFF, 4);
    return bytes;
  };
  const std::string kHalf =
      "data in memory holds 0.5 s of the 1.0 s its header promises (cut short, or still being written); "
      "the 0.5 s are used";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t samples;  // at 32 kHz
    std::string warning;
  };
  // With the size unknown the header promises no length, so a cut cannot be told and no warning is
  // due.
  const auto streamed = [&] {
    auto bytes = second(1);
    put(bytes, 4, 0xFFFFFFFF, 4);
    put(bytes, 40, 0xFFFFFFFF, 4);
    return bytes;
  };
  const auto sizeZero = [&] {
    auto bytes = second(1);
    put(bytes, 40, 0, 4);
    return bytes;
  };
  const auto chunkAfter = [&] {
    auto bytes = second(1);
    for (char c : std::string("LIST\4\0\0\0INFO")) bytes.push_back(static_cast<std::uint8_t>(c));
    return bytes;
  };
  // One second is 16000 bytes for each channel. Keeping 8000 bytes of mono, or 16000 of stereo,
  // leaves 4000 frames: half a second, or 16000 samples at 32 kHz.
  const Case cases[] = {
      {"whole", second(1), 32000, ""},
      {"cut in half", test::Prefix(second(1), 44 + 8000), 16000, kHalf},
      {"two channels cut in half", test::Prefix(second(2), 44 + 16000), 16000, kHalf},
      {"64-bit header cut in half", test::Prefix(rf64(), 80 + 8000), 16000, kHalf},
      {"64-bit header whole", rf64(), 32000, ""},
      {"a chunk after the sound", chunkAfter(), 32000, ""},
      // Recorders that cannot seek back leave the sizes unknown.
      {"streamed, cut in half", test::Prefix(streamed(), 44 + 8000), 16000, ""},
      {"size 0, cut in half", test::Prefix(sizeZero(), 44 + 8000), 16000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // The text put in beforehand shows that the decoder itself empties the warning when it has
    // nothing to report.
    std::string warning = "not set";
    const auto samples = DecodeAudioBytesU8Mono(c.bytes, 32000, error, kMaxAudioFileSeconds, &warning);
    ASSERT_TRUE(samples) << error;
    EXPECT_EQ(warning, c.warning);
    EXPECT_EQ(samples->size(), c.samples);
  }
}

TEST(DecodeAudioFile, NamesTheFileShorterThanItsHeaderPromises) {
  test::ScratchDir dir;
  MakeWav(dir / "full.wav", 8000, 1, std::vector<std::int16_t>(8000, 1000));
  auto bytes = test::ReadBytes(dir / "full.wav");
  // 4000 bytes are 2000 samples, a quarter of a second at 8 kHz. The 0.75 s that remain are shown
  // as 0.8 s in the warning.
  bytes.resize(bytes.size() - 4000);
  test::WriteBytes(dir / "cut.wav", bytes);
  std::string error;
  std::string warning;
  ASSERT_TRUE(DecodeAudioFileU8Mono(dir / "cut.wav", 32000, error, kMaxAudioFileSeconds, &warning)) << error;
  EXPECT_EQ(warning, (dir / "cut.wav").string() +
                         " holds 0.8 s of the 1.0 s its header promises (cut short, or still being written); "
                         "the 0.8 s are used");
  warning = "not set";
  ASSERT_TRUE(DecodeAudioFileU8Mono(dir / "full.wav", 32000, error, kMaxAudioFileSeconds, &warning)) << error;
  EXPECT_EQ(warning, "");
}

// Mixed into mono, the sound keeps its level whichever channels carry it.
TEST(DecodeAudioFile, AMultichannelFileKeepsTheLevelOfItsSound) {
  struct Case {
    const char* name;
    int channels;
    std::vector<int> carrying;  // the channels that hold the sound
  };
  // Channel 2 is the front centre in the usual WAV order for six channels. A plain average would
  // leave a sixth of the level there, and half of it for the left channel alone, so these cases
  // need more than averaging.
  const Case cases[] = {
      {"speech in the centre of 5.1", 6, {2}},
      {"the same in both stereo channels", 2, {0, 1}},
      {"the left stereo channel only", 2, {0}},
      {"every channel of 5.1", 6, {0, 1, 2, 3, 4, 5}},
  };
  test::ScratchDir dir;
  constexpr int kRate = 32000;
  std::vector<std::int16_t> tone(kRate);
  for (int i = 0; i < kRate; ++i) tone[i] = static_cast<std::int16_t>(12000 * std::sin(i * 2 * M_PI * 400 / kRate));
  MakeWav(dir / "mono.wav", kRate, 1, tone);
  std::string error;
  const auto mono = DecodeAudioFileU8Mono(dir / "mono.wav", kRate, error);
  ASSERT_TRUE(mono) << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int16_t> interleaved(tone.size() * c.channels, 0);
    for (std::size_t i = 0; i < tone.size(); ++i) {
      // Channels not listed keep the zeros the buffer was filled with.
      for (int channel : c.carrying) interleaved[i * c.channels + channel] = tone[i];
    }
    MakeWav(dir / "multi.wav", kRate, c.channels, interleaved);
    const auto mixed = DecodeAudioFileU8Mono(dir / "multi.wav", kRate, error);
    ASSERT_TRUE(mixed) << error;
    ASSERT_EQ(mixed->size(), mono->size());
    int worst = 0;
    // The tone swings about 47 steps around 128, so a lost share of the level shows clearly, while
    // a difference of one step is rounding.
    for (std::size_t i = 0; i < mono->size(); ++i) worst = std::max(worst, std::abs((*mixed)[i] - (*mono)[i]));
    EXPECT_LE(worst, 1) << "the mix changed the sound's level";
  }
}

TEST(DecodeAudioFile, DecodesTheSoundOfAClip) {
  test::ScratchDir dir;
  test::ClipPlan plan;
  plan.times = test::EveryMs(10, 100);
  plan.options = {
      .codec = VideoCodec::Mpeg4, .container = VideoContainer::ThreeGp, .withAudio = true};
  plan.audio = test::Tone(48000, 500, 10000);
  test::WriteClip(dir / "clip.3gp", plan);
  std::string error;
  auto out = DecodeAudioFileU8Mono(dir / "clip.3gp", 32000, error);
  ASSERT_TRUE(out) << error;
  EXPECT_NEAR(static_cast<double>(out->size()), 32000.0, 700.0);
  // The middle of the tone, away from the coding artefacts at its ends.
  auto [low, high] = std::minmax_element(out->begin() + 8000, out->begin() + 24000);
  // 10000 / 256 is 39 in whole numbers, so the extremes should lie near 89 and 167. The margin
  // allows for lossy coding.
  EXPECT_NEAR(*low, 128 - 10000 / 256, 4);
  EXPECT_NEAR(*high, 128 + 10000 / 256, 4);
}

// Keeps the first three quarters of a clip with sound. Unlike raw WAV sound, which is used as far
// as it goes, this must be refused as truncated.
std::vector<std::uint8_t> TruncatedClipSound() {
  test::ScratchDir dir;
  test::ClipPlan plan;
  plan.times = test::EveryMs(20, 100);
  plan.options = {
      .codec = VideoCodec::Mpeg4, .container = VideoContainer::ThreeGp, .withAudio = true};
  plan.audio = test::Tone(96000, 500, 10000);
  test::WriteClip(dir / "clip.3gp", plan);
  auto bytes = test::ReadBytes(dir / "clip.3gp");
  return test::Prefix(bytes, bytes.size() * 3 / 4);
}

TEST(DecodeAudioFile, RefusesMoreThanAnHour) {
  test::ScratchDir dir;
  WavWriter writer;
  std::string error;
  // The low rate keeps 61 minutes down to about 7 MB. No limit is passed when decoding, so the
  // default one applies.
  ASSERT_TRUE(writer.Open(dir / "long.wav", 1000, 1, error)) << error;
  std::vector<std::int16_t> minute(60 * 1000, 0);
  for (int i = 0; i < 61; ++i) writer.Write(minute);
  ASSERT_TRUE(writer.Close(error)) << error;
  EXPECT_FALSE(DecodeAudioFileU8Mono(dir / "long.wav", 1000, error));
  EXPECT_NE(error.find("longer than 60 minutes"), std::string::npos) << error;
}

// Callers may set a shorter limit; the message names it in its own unit.
TEST(DecodeAudioBytes, RefusesSoundLongerThanTheGivenLimit) {
  test::ScratchDir dir;
  MakeWav(dir / "three.wav", 8000, 1, std::vector<std::int16_t>(3 * 8000, 0));
  const auto bytes = test::ReadBytes(dir / "three.wav");
  struct Case {
    int maxSeconds;
    const char* refusal;  // nullptr: decodes
  } cases[] = {{1, "longer than 1 second of sound"},
               {2, "longer than 2 seconds of sound"},
               {4, nullptr},
               {60, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxSeconds);
    std::string error;
    auto out = DecodeAudioBytesU8Mono(bytes, 32000, error, c.maxSeconds);
    // The sound lasts 3 seconds: limits of 1 and 2 refuse it, in the singular and the plural, and
    // 4 and 60 let it through whole.
    if (c.refusal) {
      EXPECT_FALSE(out);
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    } else {
      ASSERT_TRUE(out) << error;
      EXPECT_NEAR(static_cast<double>(out->size()), 3 * 32000.0, 100.0);
    }
  }
}

TEST(DecodeAudioFile, RejectsImpossibleRates) {
  test::ScratchDir dir;
  MakeWav(dir / "a.wav", 8000, 1, std::vector<std::int16_t>(100, 0));
  std::string error;
  // The file's own rate is fine here; it is the requested output rate that is refused. 999 is one
  // below the lowest rate accepted.
  for (int rate : {0, -32000, 999, 10'000'000}) {
    EXPECT_FALSE(DecodeAudioFileU8Mono(dir / "a.wav", rate, error));
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
  }
}

// A WAV header may claim any rate; a resampler for an absurd one takes
// minutes to build, so such rates are refused, and the edges still decode.
TEST(DecodeAudioBytes, RefusesHeaderRatesOutOfRange) {
  struct Case {
    std::uint32_t rate;
    bool decodes;
  };
  // Both ends of the range, 1000 and 768000, are paired with the value just outside them.
  for (Case c : {Case{999, false}, Case{1000, true}, Case{768000, true}, Case{768001, false},
                 Case{1752591616, false}}) {
    SCOPED_TRACE(c.rate);
    auto bytes = WavBytes(8000, 1, std::vector<std::int16_t>(800, 0));
    const std::uint32_t byteRate = c.rate * 2;  // wraps for the absurd rate, as a bad header may
    for (int i = 0; i < 4; ++i) {
      // The sample rate at 24 and the byte rate at 28 are changed together, at 2 bytes for each
      // mono 16-bit sample, so that the header does not contradict itself.
      bytes[24 + i] = static_cast<std::uint8_t>(c.rate >> (8 * i));
      bytes[28 + i] = static_cast<std::uint8_t>(byteRate >> (8 * i));
    }
    std::string error;
    const auto samples = DecodeAudioBytesU8Mono(bytes, 32000, error);
    EXPECT_EQ(samples.has_value(), c.decodes) << error;
    if (!c.decodes) {
      EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    }
  }
}

struct BadAudio {
  const char* name;
  // A function and not the bytes themselves, so each input is built when its test runs and not
  // while the parameters are being set up.
  std::function<std::vector<std::uint8_t>()> bytes;
  const char* expected;
};

class DecodeBadAudio : public testing::TestWithParam<BadAudio> {};

TEST_P(DecodeBadAudio, FailsWithAClearMessage) {
  const BadAudio& bad = GetParam();
  const auto bytes = bad.bytes();
  test::ScratchDir dir;
  // The name has no extension, so the format has to be recognised from the contents.
  test::WriteBytes(dir / "sound", bytes);
  std::string error;
  EXPECT_FALSE(DecodeAudioFileU8Mono(dir / "sound", 32000, error));
  EXPECT_NE(error.find(bad.expected), std::string::npos) << error;
  // Emptied so that the second decoder cannot pass on the message left by the first.
  error.clear();
  EXPECT_FALSE(DecodeAudioBytesU8Mono(bytes, 32000, error));
  EXPECT_NE(error.find(bad.expected), std::string::npos) << error;
}

// A second of 16-bit sound at 8 kHz whose header names another format:
// its WAV format tag, channel count and bits per sample.
std::vector<std::uint8_t> WithFormat(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits) {
  auto bytes = WavBytes(8000, 1, std::vector<std::int16_t>(8000, 1000));
  auto put = [&](std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  // Bytes in one frame. Bits below 8 count as 8, so that even the case of 0 bits has a frame size
  // above zero and only the bit count is at fault.
  const std::uint32_t align = channels * std::max<std::uint16_t>(bits, 8) / 8;
  put(20, tag, 2);
  put(22, channels, 2);
  put(28, 8000 * align, 4);
  put(32, align, 2);
  put(34, bits, 2);
  return bytes;
}

// A valid picture: its format is recognised, so the refusal must be about the absence of sound.
std::vector<std::uint8_t> PngBytes() {
  std::string error;
  return EncodePng(test::Pattern(16, 16), error).value();
}

TEST(DecodeAudioBytes, MixesAsManyChannelsAsTheMixerTakes) {
  std::string error;
  const auto samples = DecodeAudioBytesU8Mono(WithFormat(1, 64, 16), 8000, error);
  ASSERT_TRUE(samples) << error;
  // The 16000 bytes of sound are unchanged but now form frames of 64 * 2 = 128 bytes, which makes
  // 125 frames. The rate stays at 8 kHz, so the count does too.
  EXPECT_EQ(samples->size(), 8000u / 64);
}

// Each name becomes part of a test's name, so it must be unique and made of letters, digits or
// underscores. The texts that start with a colon match what follows the name of the source, which
// differs between a file and bytes in memory. 65 channels is the first count over the 64 that the
// test above decodes.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DecodeBadAudio,
    testing::Values(
        BadAudio{"Empty", [] { return std::vector<std::uint8_t>{}; }, "is empty"},
        BadAudio{"TruncatedHeader",
                 [] { return test::Prefix(WavBytes(8000, 1, std::vector<std::int16_t>(800)), 20); },
                 "unrecognised format"},
        BadAudio{"Garbage", [] { return test::Garbage(3000, 7); }, "unrecognised format"},
        BadAudio{"Text",
                 [] {
                   std::string text = "just some words\nand more words\n";
                   return std::vector<std::uint8_t>(text.begin(), text.end());
                 },
                 "unrecognised format"},
        BadAudio{"Picture", PngBytes, "holds no audio"},
        BadAudio{"TruncatedClipSound", TruncatedClipSound, "truncated"},
        // Formats that cannot be decoded are named as the file names them.
        BadAudio{"UnknownWavFormatTag", [] { return WithFormat(0xFFFF, 1, 16); },
                 ": unsupported sound format: WAV format tag 0xFFFF"},
        BadAudio{"PcmOfZeroBits", [] { return WithFormat(1, 1, 0); },
                 ": unsupported sound format: PCM samples of 0 bits (WAV format tag 0x0001)"},
        BadAudio{"FloatOfSixteenBits", [] { return WithFormat(3, 1, 16); },
                 ": unsupported sound format: floating-point samples of 16 bits (WAV format tag 0x0003)"},
        BadAudio{"MoreChannelsThanTheMixerTakes", [] { return WithFormat(1, 65, 16); },
                 ": unsupported sound format: 65 channels (at most 64)"},
        BadAudio{"TwoHundredAndFiftyFiveChannels", [] { return WithFormat(1, 255, 16); },
                 ": unsupported sound format: 255 channels (at most 64)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole message is compared, including the system's own text for the error.
TEST(DecodeAudioFile, MissingFile) {
  test::ScratchDir dir;
  std::string error;
  EXPECT_FALSE(DecodeAudioFileU8Mono(dir / "gone.wav", 32000, error));
  EXPECT_EQ(error, "cannot open " + (dir / "gone.wav").string() + ": No such file or directory");
}

}  // namespace
}  // namespace osp::av
