// Separate objects on separate threads must not disturb each other: every
// thread must get exactly what a lone thread gets.

#include <gtest/gtest.h>

#include <thread>

#include "TestClips.h"
#include "TestFiles.h"
#include "TestImages.h"
#include "av/PictureDecoder.h"
#include "av/PngWriter.h"
#include "av/Scale.h"

namespace osp::av {
namespace {

// Runs the same work once alone for reference, then on four threads at once, and compares the
// results. The clip file and the PNG bytes are shared but only read.
TEST(Concurrency, DecodersOnSeveralThreadsAgree) {
  test::ScratchDir dir;
  test::ClipPlan plan;
  plan.width = 96;
  plan.height = 64;
  plan.times = test::EveryMs(8, 50);
  plan.options = {
      .codec = VideoCodec::Mpeg4, .container = VideoContainer::ThreeGp, .withAudio = true};
  plan.audio = test::Tone(20000, 440, 6000);
  test::WriteClip(dir / "clip.3gp", plan);
  std::string error;
  const auto png = EncodePng(test::Pattern(50, 40), error).value();

  // The decoder and error text are local, so a thread writes just to the three results passed in.
  // If opening fails, items stays empty: the check after the lone run catches that, and the size
  // comparison does so for the threads.
  auto work = [&](std::vector<ClipItem>& items, Image& picture, Image& scaled) {
    ClipDecoder decoder;
    std::string threadError;
    if (!decoder.Open(dir / "clip.3gp", threadError)) return;
    items = test::DecodeAll(decoder);
    // Each thread converts its own pictures to RGBA.
    for (const ClipItem& item : items) {
      if (auto* frame = std::get_if<VideoFrame>(&item)) frame->picture.Pixels();
    }
    // A failed decode becomes an empty image, which cannot equal a decoded reference picture.
    picture = DecodePictureBytes(png, threadError).value_or(Image{});
    scaled = Resize(picture, 31, 17);
  };
  std::vector<ClipItem> expectedItems;
  Image expectedPicture, expectedScaled;
  work(expectedItems, expectedPicture, expectedScaled);
  ASSERT_FALSE(expectedItems.empty());

  constexpr int kThreads = 4;
  // Sized before the threads start, so no element moves while a thread writes to its own slot.
  std::vector<std::vector<ClipItem>> items(kThreads);
  std::vector<Image> pictures(kThreads), scaled(kThreads);
  {
    // The jthread destructors join at the end of this block, so the comparisons below read
    // finished results.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] { work(items[i], pictures[i], scaled[i]); });
  }
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE("thread " + std::to_string(i));
    EXPECT_EQ(pictures[i], expectedPicture);
    EXPECT_EQ(scaled[i], expectedScaled);
    ASSERT_EQ(items[i].size(), expectedItems.size());
    for (std::size_t k = 0; k < items[i].size(); ++k) {
      if (auto* frame = std::get_if<VideoFrame>(&expectedItems[k])) {
        EXPECT_EQ(std::get<VideoFrame>(items[i][k]).picture, frame->picture);
      } else {
        EXPECT_EQ(std::get<AudioBlock>(items[i][k]).samples,
                  std::get<AudioBlock>(expectedItems[k]).samples);
      }
    }
  }
}

}  // namespace
}  // namespace osp::av
