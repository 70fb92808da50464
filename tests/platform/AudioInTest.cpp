/*
 * Records from a simulated microphone and checks which samples end up in which buffer, and when.
 * The fixture places ten seconds of known samples on the timeline; a test queues buffers, runs the
 * loop to a given time and compares what came back with the sample numbers expected there. At
 * 32000 one-byte samples a second, a buffer of 32000 bytes holds exactly one second.
 */
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "osp/AudioIn.h"

using namespace Osp::Media;
using Osp::Base::ByteBuffer;
using namespace std::chrono_literals;

namespace {

// The bytes are a copy, because the same buffer may be queued and filled again later.
struct Filled {
  osp::runtime::Time at;
  ByteBuffer* buffer;
  int limit;
  std::vector<std::uint8_t> bytes;
};

// Records each filled buffer; `then` runs inside the callback.
struct Recorder : IAudioInEventListener {
  explicit Recorder(osp::runtime::EventLoop& loop) : loop(loop) {}
  void OnAudioInBufferIsFilled(ByteBuffer* b) override {
    filled.push_back({loop.Now(), b, b->GetLimit(), std::vector<std::uint8_t>(b->GetPointer(), b->GetPointer() + 32000)});
    // Runs after the copy is made, so it is free to queue the buffer again.
    if (then) then(b);
  }
  void OnAudioInInterrupted() override {}
  void OnAudioInReleased() override {}
  osp::runtime::EventLoop& loop;
  std::function<void(ByteBuffer*)> then;
  std::vector<Filled> filled;
};

}  // namespace

class AudioInTest : public SessionTest {
 protected:
  AudioInTest() {
    // Every sample tells where on the timeline it came from.
    std::vector<std::uint8_t> ramp(32000 * 10);
    // 251 does not divide 32000, so seconds can be told apart: their first samples are 0, 123,
    // 246, 118 and so on.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i % 251);
    host_.GetMicrophone().Place(osp::runtime::Time(0), ramp);
    // The tests run the loop themselves, so the fixture attaches the host here and detaches it in
    // the destructor.
    host_.Attach(Loop(), input_);
    for (ByteBuffer& b : buffers_) b.Construct(32000);
  }
  ~AudioInTest() override { host_.Detach(); }

  // The order is fixed: buffers are taken only once the device is prepared, and one is queued
  // before Start so that no sound is lost at the beginning.
  void StartWith(AudioIn& in, ByteBuffer& first) {
    ASSERT_EQ(in.Prepare(AUDIO_INPUT_DEVICE_MIC, AUDIO_TYPE_PCM_U8, AUDIO_CHANNEL_TYPE_MONO, 32000), E_SUCCESS);
    ASSERT_EQ(in.AddBuffer(&first), E_SUCCESS);
    ASSERT_EQ(in.Start(), E_SUCCESS);
  }
  // Takes a time on the timeline, not a duration.
  void RunUntil(std::chrono::milliseconds t) {
    Loop().PostAt(t, [this] { Loop().Quit(); });
    Loop().Run();
  }
  static std::uint8_t TimelineAt(std::int64_t sample) { return static_cast<std::uint8_t>(sample % 251); }

  NoInput input_;
  ByteBuffer buffers_[2];
};

TEST_F(AudioInTest, AQueuedBufferComesBackFullAfterOneSecondWithTheVeryPointer) {
  Recorder recorder(Loop());
  // Declared after the recorder in each test, so it is destroyed first, while its listener still
  // exists.
  AudioIn in;
  ASSERT_EQ(in.Construct(recorder), E_SUCCESS);
  // Queues the other buffer from inside the callback, before more sound arrives; this is what
  // keeps the recording free of gaps.
  recorder.then = [&](ByteBuffer* b) { in.AddBuffer(b == &buffers_[0] ? &buffers_[1] : &buffers_[0]); };
  StartWith(in, buffers_[0]);
  RunUntil(3500ms);
  // Buffers fill at 1, 2 and 3 s; the fourth is only half full at 3.5 s and is not reported.
  ASSERT_EQ(recorder.filled.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(recorder.filled[k].at, osp::runtime::Time(std::chrono::seconds(k + 1)));
    EXPECT_EQ(recorder.filled[k].buffer, &buffers_[k % 2]);
    EXPECT_EQ(recorder.filled[k].limit, 32000);
    // Back to back: buffer k holds samples [32000 k, 32000 (k + 1)).
    for (int i : {0, 1, 31999}) EXPECT_EQ(recorder.filled[k].bytes[i], TimelineAt(32000 * static_cast<std::int64_t>(k) + i));
  }
}

TEST_F(AudioInTest, StatesFollowTheCalls) {
  Recorder recorder(Loop());
  AudioIn in;
  EXPECT_EQ(in.GetState(), AUDIOIN_STATE_INITIALIZED);
  EXPECT_NE(in.Prepare(AUDIO_INPUT_DEVICE_MIC, AUDIO_TYPE_PCM_U8, AUDIO_CHANNEL_TYPE_MONO, 32000), E_SUCCESS)
      << "not constructed";
  in.Construct(recorder);
  EXPECT_EQ(in.Prepare(AUDIO_INPUT_DEVICE_MIC, AUDIO_TYPE_PCM_U8, AUDIO_CHANNEL_TYPE_MONO, 32000), E_SUCCESS);
  EXPECT_EQ(in.GetState(), AUDIOIN_STATE_PREPARED);
  in.AddBuffer(&buffers_[0]);
  // A buffer that is still queued cannot be queued a second time.
  EXPECT_EQ(in.AddBuffer(&buffers_[0]), E_OBJ_ALREADY_EXIST);
  in.Start();
  EXPECT_EQ(in.GetState(), AUDIOIN_STATE_RECORDING);
  in.Stop();
  EXPECT_EQ(in.GetState(), AUDIOIN_STATE_STOPPED);
  EXPECT_EQ(in.AddBuffer(&buffers_[1]), E_SUCCESS) << "a stopped device still takes buffers";
  in.Unprepare();
  EXPECT_EQ(in.GetState(), AUDIOIN_STATE_INITIALIZED);
  EXPECT_NE(in.AddBuffer(&buffers_[0]), E_SUCCESS) << "not prepared";
}

// Each call differs from the accepted format in one value: sample type, channels or rate.
TEST_F(AudioInTest, OnlyTheMicrophoneFormatIsPrepared) {
  Recorder recorder(Loop());
  AudioIn in;
  in.Construct(recorder);
  EXPECT_EQ(in.Prepare(AUDIO_INPUT_DEVICE_MIC, AUDIO_TYPE_PCM_S16_LE, AUDIO_CHANNEL_TYPE_MONO, 32000), E_UNSUPPORTED_FORMAT);
  EXPECT_EQ(in.Prepare(AUDIO_INPUT_DEVICE_MIC, AUDIO_TYPE_PCM_U8, AUDIO_CHANNEL_TYPE_STEREO, 32000), E_UNSUPPORTED_FORMAT);
  EXPECT_EQ(in.Prepare(AUDIO_INPUT_DEVICE_MIC, AUDIO_TYPE_PCM_U8, AUDIO_CHANNEL_TYPE_MONO, 44100), E_UNSUPPORTED_FORMAT);
  EXPECT_EQ(in.GetState(), AUDIOIN_STATE_INITIALIZED);
}

TEST_F(AudioInTest, PrepareWhileRecordingFailsAndTheRecordingGoesOn) {
  Recorder recorder(Loop());
  AudioIn in;
  in.Construct(recorder);
  StartWith(in, buffers_[0]);
  Loop().PostAt(500ms, [&] {
    EXPECT_NE(in.Prepare(AUDIO_INPUT_DEVICE_MIC, AUDIO_TYPE_PCM_U8, AUDIO_CHANNEL_TYPE_MONO, 32000), E_SUCCESS);
    EXPECT_EQ(in.GetState(), AUDIOIN_STATE_RECORDING);
  });
  RunUntil(1500ms);
  ASSERT_EQ(recorder.filled.size(), 1u);
  // The last sample shows that the failed call at 0.5 s neither restarted the buffer nor left a
  // hole in it.
  EXPECT_EQ(recorder.filled[0].bytes[31999], TimelineAt(31999));
}

TEST_F(AudioInTest, SoundWithNoBufferQueuedIsDropped) {
  Recorder recorder(Loop());
  AudioIn in;
  in.Construct(recorder);
  StartWith(in, buffers_[0]);  // one buffer, and no other until t = 3.05
  Loop().PostAt(3050ms, [&] { in.AddBuffer(&buffers_[1]); });
  RunUntil(4500ms);
  ASSERT_EQ(recorder.filled.size(), 2u);
  // Sound arrives a tenth of a second at a time; the first tenth after the
  // buffer was queued is the one from 3.0 to 3.1.
  EXPECT_EQ(recorder.filled[1].at, osp::runtime::Time(4s));
  EXPECT_EQ(recorder.filled[1].bytes[0], TimelineAt(3 * 32000)) << "seconds 1 to 3 were lost";
}

TEST_F(AudioInTest, UnprepareDropsQueuedBuffersSoARestartBeginsClean) {
  Recorder recorder(Loop());
  AudioIn in;
  in.Construct(recorder);
  StartWith(in, buffers_[0]);
  in.AddBuffer(&buffers_[1]);
  Loop().PostAt(1500ms, [&] {  // buffer 1 is half full
    in.Stop();
    in.Unprepare();
  });
  // Only buffer 0 is queued again. Had Unprepare kept buffer 1, it would have been completed
  // first, at 2.5 s.
  Loop().PostAt(2000ms, [&] { StartWith(in, buffers_[0]); });
  RunUntil(3500ms);
  ASSERT_EQ(recorder.filled.size(), 2u);
  EXPECT_EQ(recorder.filled[1].buffer, &buffers_[0]) << "buffer 1 was dropped, not finished";
  EXPECT_EQ(recorder.filled[1].at, osp::runtime::Time(3s));
  // The recording resumes at the timeline's present, sample 64000, and not where it stopped at 1.5
  // s.
  EXPECT_EQ(recorder.filled[1].bytes[0], TimelineAt(2 * 32000));
}

TEST_F(AudioInTest, CallsAndEventsAreTraced) {
  Recorder recorder(Loop());
  AudioIn in;
  in.Construct(recorder);
  StartWith(in, buffers_[0]);
  // Stops 50 ms after the buffer came back, so that the event and the Stop carry different times
  // in the trace.
  RunUntil(1050ms);
  in.Stop();
  const std::vector<std::string> expected = {
      "0.000 call AudioIn::Construct(IAudioInEventListener) = 0",
      "0.000 call AudioIn::Prepare(0, 1, 1, 32000) = 0",
      "0.000 call AudioIn::AddBuffer(ByteBuffer(0,32000,32000)) = 0",
      "0.000 call AudioIn::Start() = 0",
      "1.000 event IAudioInEventListener::OnAudioInBufferIsFilled(ByteBuffer(0,32000,32000))",
      "1.050 call AudioIn::Stop() = 0",
  };
  // The whole trace is compared, so a call or event too many fails as well as a missing one.
  EXPECT_EQ(TraceLines(), expected);
}
