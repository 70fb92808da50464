/*
 * Drives AudioOut through a test listener and compares what comes out of the host's speaker with
 * the bytes that went in. Replayer keeps one buffer and a list of chunks: Begin prepares, writes
 * the first chunk and starts, and from then on the end event either writes the next chunk or shuts
 * the output down. The fixture attaches the host to the session's loop, so time passes only while
 * RunUntil runs it. Heard turns the 16-bit speaker samples back into the unsigned bytes that were
 * written.
 */
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "media/Speaker.h"
#include "osp/AudioOut.h"

using namespace Osp::Media;
using Osp::Base::ByteBuffer;
using namespace std::chrono_literals;

namespace {

// Plays `chunks` the way the application does: the first written before
// Start, each next one from the end event of the one before, then Stop,
// Reset and Unprepare.
struct Replayer : IAudioOutEventListener {
  // The buffer holds 32000 bytes, so no chunk may be longer than that.
  Replayer(osp::runtime::EventLoop& loop, std::vector<std::vector<std::uint8_t>> chunks)
      : loop(loop), chunks(std::move(chunks)) {
    buffer.Construct(32000);
    out.Construct(*this);
  }
  // Needs next to be below chunks.size(). The same buffer is refilled for every chunk, which works
  // because the next write waits for the end event of the one before.
  void WriteNext() {
    buffer.Clear();
    // The position doubles as the write cursor, so after the loop it equals the chunk's length,
    // while the limit stays where Clear put it.
    for (std::uint8_t b : chunks[next]) buffer[buffer.GetPosition()] = b, buffer.SetPosition(buffer.GetPosition() + 1);
    ++next;
    ++inFlight;
    maxInFlight = std::max(maxInFlight, inFlight);
    // Raised only around WriteBuffer, so the listener can tell an event delivered from inside that
    // call from one the loop delivers later.
    writing = true;
    out.WriteBuffer(buffer);
    writing = false;
  }
  // A failed ASSERT leaves only Begin, not the test that called it; the tests notice through
  // finished or the count of ends.
  void Begin() {
    ASSERT_EQ(out.Prepare(AUDIO_TYPE_PCM_U8, AUDIO_CHANNEL_TYPE_MONO, 48000), E_SUCCESS);
    WriteNext();
    ASSERT_EQ(out.Start(), E_SUCCESS);
  }
  void OnAudioOutBufferEndReached(AudioOut&) override {
    EXPECT_FALSE(writing) << "an end event never comes inside WriteBuffer";
    // Lowered before WriteNext raises it again, so a strict one-at-a-time replay never takes
    // maxInFlight above 1.
    --inFlight;
    ends.push_back(loop.Now());
    if (next < chunks.size()) {
      WriteNext();
    } else {
      out.Stop();
      out.Reset();
      out.Unprepare();
      finished = true;
    }
  }
  void OnAudioOutInterrupted(AudioOut&) override {}
  void OnAudioOutReleased(AudioOut&) override {}

  osp::runtime::EventLoop& loop;
  std::vector<std::vector<std::uint8_t>> chunks;
  ByteBuffer buffer;
  AudioOut out;
  size_t next = 0;
  int inFlight = 0, maxInFlight = 0;
  bool writing = false, finished = false;
  std::vector<osp::runtime::Time> ends;
};

// Values wrap at 256. As 32000 is 125 * 256, a full chunk from 1 ends in 0 and the next, from
// 32001, begins with 1 again, so the series runs on across the border.
std::vector<std::uint8_t> Counting(size_t n, int from) {
  std::vector<std::uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((from + static_cast<int>(i)) % 256);
  return bytes;
}

}  // namespace

class AudioOutTest : public SessionTest {
 protected:
  AudioOutTest() { host_.Attach(Loop(), input_); }
  // Detaching in the destructor's body matters: input_ is still alive there and is destroyed only
  // afterwards.
  ~AudioOutTest() override { host_.Detach(); }
  // The time is a point on the loop's clock, not a duration from now.
  void RunUntil(std::chrono::milliseconds t) {
    Loop().PostAt(t, [this] { Loop().Quit(); });
    Loop().Run();
  }
  // The played samples, from the first that is not silence.
  std::vector<std::uint8_t> Heard() const {
    const auto& s = host_.SpeakerSamples();
    auto first = std::find_if(s.begin(), s.end(), [](std::int16_t v) { return v != 0; });
    std::vector<std::uint8_t> bytes;
    // Maps a signed sample to its unsigned byte: 0 becomes 128, the byte for silence. Bytes of 128
    // at either end are dropped, so test data must not begin or end with 128; inside the sound
    // they are kept.
    for (auto it = first; it != s.end(); ++it) bytes.push_back(static_cast<std::uint8_t>((*it >> 8) + 128));
    while (!bytes.empty() && bytes.back() == 128) bytes.pop_back();
    return bytes;
  }
  NoInput input_;
};

TEST_F(AudioOutTest, AReplayReachesTheSpeakerWholeAndGapFree) {
  // A stream of consecutive values, so every sample can be traced back; the
  // last chunk is short.
  std::vector<std::vector<std::uint8_t>> chunks;
  for (int k = 0; k < 3; ++k) chunks.push_back(Counting(32000, 1 + 32000 * k));
  chunks.push_back(Counting(1000, 1 + 32000 * 3));
  Replayer replay(Loop(), chunks);
  Loop().PostAt(100ms, [&] { replay.Begin(); });
  RunUntil(5000ms);
  ASSERT_TRUE(replay.finished);
  EXPECT_EQ(replay.ends.size(), 4u) << "one end per chunk";
  EXPECT_EQ(replay.maxInFlight, 1);
  std::vector<std::uint8_t> expected;
  for (const auto& c : chunks) expected.insert(expected.end(), c.begin(), c.end());
  const auto heard = Heard();
  ASSERT_EQ(heard.size(), expected.size());
  EXPECT_TRUE(heard == expected) << "every byte, in order, with nothing between chunks";
  // Played at 48000 a second from 0.1 s: 97000 samples end a little after 2.12 s.
  const auto& all = host_.SpeakerSamples();
  const auto lastSound = std::find_if(all.rbegin(), all.rend(), [](std::int16_t v) { return v != 0; });
  // The distance from lastSound to rend counts the samples up to and including the last audible
  // one. The tolerance of 0.001 s is 48 samples.
  EXPECT_NEAR(static_cast<double>(all.rend() - lastSound) / 48000.0, 0.1 + 97000 / 48000.0, 0.001);
}

TEST_F(AudioOutTest, TheChunkIsTheBytesBeforeThePositionNotTheLimit) {
  Replayer replay(Loop(), {Counting(500, 1)});
  Loop().PostAt(0ms, [&] {
    replay.out.Prepare(AUDIO_TYPE_PCM_U8, AUDIO_CHANNEL_TYPE_MONO, 48000);
    replay.buffer.Clear();
    for (int i = 0; i < 500; ++i) replay.buffer[i] = static_cast<std::uint8_t>(i + 1);
    replay.buffer.SetPosition(500);  // limit stays at the capacity
    // The chunk is written by hand here, so it is marked as used; otherwise the end event would
    // write it a second time instead of finishing.
    replay.next = 1;
    replay.out.WriteBuffer(replay.buffer);
    replay.out.Start();
  });
  RunUntil(1000ms);
  EXPECT_EQ(Heard(), Counting(500, 1));
}

TEST_F(AudioOutTest, StopResetUnprepareLeaveItReadyForTheNextReplay) {
  Replayer first(Loop(), {Counting(32000, 1)});
  Loop().PostAt(0ms, [&] { first.Begin(); });
  // 32000 samples last about 0.67 s, so the first replay is long over at 2 s. The same AudioOut is
  // then prepared again without a second Construct.
  Loop().PostAt(2000ms, [&] {
    EXPECT_TRUE(first.finished);
    EXPECT_EQ(first.out.GetState(), AUDIOOUT_STATE_INITIALIZED);
    first.chunks = {Counting(100, 7)};
    first.next = 0;
    first.Begin();
  });
  RunUntil(4000ms);
  EXPECT_EQ(first.ends.size(), 2u);
}

TEST_F(AudioOutTest, OnlyTheReplayFormatIsPrepared) {
  Replayer r(Loop(), {});
  // The two refused formats differ from the accepted one in a single argument, first the rate and
  // then the sample type.
  EXPECT_EQ(r.out.Prepare(AUDIO_TYPE_PCM_U8, AUDIO_CHANNEL_TYPE_MONO, 32000), E_UNSUPPORTED_FORMAT);
  EXPECT_EQ(r.out.Prepare(AUDIO_TYPE_PCM_S16_LE, AUDIO_CHANNEL_TYPE_MONO, 48000), E_UNSUPPORTED_FORMAT);
  EXPECT_NE(r.out.WriteBuffer(r.buffer), E_SUCCESS) << "not prepared";
  r.out.Prepare(AUDIO_TYPE_PCM_U8, AUDIO_CHANNEL_TYPE_MONO, 48000);
  r.buffer.Clear();
  EXPECT_EQ(r.out.WriteBuffer(r.buffer), E_INVALID_ARG) << "an empty chunk";
  EXPECT_EQ(r.out.Start(), E_SUCCESS);
  RunUntil(500ms);
  EXPECT_TRUE(r.ends.empty()) << "nothing was written, so nothing ends";
  r.out.Stop();
  r.out.Unprepare();
  AudioOut unconstructed;
  EXPECT_NE(unconstructed.Prepare(AUDIO_TYPE_PCM_U8, AUDIO_CHANNEL_TYPE_MONO, 48000), E_SUCCESS);
}

TEST_F(AudioOutTest, CallsAndEventsAreTraced) {
  Replayer replay(Loop(), {Counting(32000, 1)});
  Loop().PostAt(0ms, [&] { replay.Begin(); });
  RunUntil(2000ms);
  std::vector<std::string> lines;
  // Cuts the first word, up to the first space, off the trace line so that only the call or event
  // is compared. The event's line comes before the calls its handler makes.
  for (const auto& line : TraceLines()) lines.push_back(line.substr(line.find(' ') + 1));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "call AudioOut::Construct(IAudioOutEventListener) = 0",
                       "call AudioOut::Prepare(1, 1, 48000) = 0",
                       "call AudioOut::WriteBuffer(ByteBuffer(32000,32000,32000)) = 0",
                       "call AudioOut::Start() = 0",
                       "event IAudioOutEventListener::OnAudioOutBufferEndReached(AudioOut)",
                       "call AudioOut::Stop() = 0",
                       "call AudioOut::Reset() = 0",
                       "call AudioOut::Unprepare() = 0",
                   }));
}
