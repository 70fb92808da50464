// Bad input of every kind, one row each, through the mimlow launcher as a
// user runs it (headless, no display): broken clips and still picture, a
// missing or unusable resource folder, bad microphone files, missing and
// vanishing devices, bad options and script lines. Each row says what must
// come of it: a clear message, the exit status, whether the application
// still ran to its end, and that a refused start wrote nothing at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FileContents.h"
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "av/WavWriter.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using mimlow::test::Slurp;
using mimlow::test::Contents;

namespace {

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Truncate(const fs::path& path) {
  const std::string bytes = Slurp(path);
  Write(path, bytes.substr(0, bytes.size() / 2));
}

// A run's own folder: a copy of the real resources, inputs, and an empty
// folder for the outputs.
struct Sandbox {
  fs::path dir;
  fs::path Res() const { return dir / "res"; }
  fs::path Clip(const std::string& name) const { return Res() / "Video" / name; }
  fs::path Still() const { return Res() / "static.jpg"; }
  fs::path Out() const { return dir / "out"; }
};

// Two hours of quiet sound, at a low rate to keep the file small.
void WriteTwoHours(const fs::path& path) {
  osp::av::WavWriter wav;
  std::string error;
  constexpr int kRate = 1000;
  ASSERT_TRUE(wav.Open(path, kRate, 1, error)) << error;
  const std::vector<std::int16_t> minute(60 * kRate, 0);
  for (int m = 0; m < 120; ++m) wav.Write(minute);
  ASSERT_TRUE(wav.Close(error)) << error;
}

enum class Where { Stderr, Log };

struct Row {
  const char* name;
  std::function<void(const Sandbox&)> prepare;
  // Launcher arguments after the common ones; {dir}, {res} and {sentence} are filled in.
  std::string arguments;
  int status;
  Where where;
  const char* message;
  // True: the application ran to the end of its duration, wrote its files
  // and said it finished. False with status 2: the launcher refused to start
  // and changed no file at all. False with status 1: an output could not be
  // written; the file that was there before it stays.
  bool runs;
  const char* traceHas = nullptr;
  const char* why = "";
  // A file (under the row's folder) that must come out of the run unchanged.
  const char* keeps = nullptr;
  // Shell words before the launcher, such as a limit on file sizes.
  const char* shell = "";
  // False: no speaker and screen files, only the log and trace.
  bool mediaOutputs = true;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

std::string Fill(std::string text, const Sandbox& box) {
  const std::pair<std::string, std::string> words[] = {
      {"{dir}", box.dir.string()}, {"{res}", box.Res().string()}, {"{sentence}", MIMLOW_SOURCE_DIR "/samples/sentence.wav"}};
  for (const auto& [key, value] : words) {
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  }
  return text;
}

const std::string kTouchHorn = "--script {dir}/touch.script";

void TouchHornScript(const Sandbox& box) { Write(box.dir / "touch.script", "1 touch 70 120\n"); }

void MakeFifo(const fs::path& path) {
  fs::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

// A good recording from an earlier run, and other earlier outputs.
void EarlierOutputs(const Sandbox& box) {
  fs::copy_file(MIMLOW_SOURCE_DIR "/samples/sentence.wav", box.Out() / "speaker.wav");
  for (const char* name : {"log.txt", "trace.txt", "screen.mp4"}) Write(box.Out() / name, "earlier\n");
}

void MicAndScript(const Sandbox& box) {
  fs::copy_file(MIMLOW_SOURCE_DIR "/samples/sentence.wav", box.dir / "mic.wav");
  Write(box.dir / "bad.script", "1 say {dir}/mic.wav\n");
}

// The clips in a folder beside the resource folder, which links to it.
void ClipsInALinkedFolder(const Sandbox& box) {
  fs::rename(box.Res() / "Video", box.dir / "clips");
  fs::create_symlink("../clips", box.Res() / "Video");
}

// The sample sentence (plain 16-bit mono WAV) in the centre channel of a
// 5.1 file, the other channels silent, as `ffmpeg -ac 6` makes it.
void SentenceInTheCentre(const Sandbox& box) {
  const std::string wav = Slurp(MIMLOW_SOURCE_DIR "/samples/sentence.wav");
  std::vector<std::int16_t> samples((wav.size() - 44) / 2);
  std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
  std::vector<std::int16_t> surround(samples.size() * 6, 0);
  for (std::size_t i = 0; i < samples.size(); ++i) surround[i * 6 + 2] = samples[i];
  osp::av::WavWriter out;
  std::string error;
  ASSERT_TRUE(out.Open(box.dir / "surround.wav", 22050, 6, error)) << error;
  out.Write(surround);
  ASSERT_TRUE(out.Close(error)) << error;
}

// The sample sentence with its WAV header's format tag, channels and bits
// per sample changed, or its sound cut to `keep` bytes.
std::function<void(const Sandbox&)> SentenceAs(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits,
                                               std::size_t keep = std::string::npos) {
  return [=](const Sandbox& box) {
    std::string wav = Slurp(MIMLOW_SOURCE_DIR "/samples/sentence.wav");
    auto put = [&](std::size_t at, std::uint32_t value, int count) {
      for (int i = 0; i < count; ++i) wav[at + i] = static_cast<char>(value >> (8 * i));
    };
    put(20, tag, 2);
    put(22, channels, 2);
    put(34, bits, 2);
    Write(box.dir / "voice.wav", wav.substr(0, keep == std::string::npos ? wav.size() : 44 + keep));
  };
}

// Writes past this many bytes fail with "File too large" instead of killing
// the launcher: a full disk for one process.
#define FILE_LIMIT(kib) "trap '' XFSZ; ulimit -f " #kib "; "

// What is left of that name: "..." and its last 77 characters.
const std::string kLongNameEnd = "..." + std::string(67, 'a') + "/voice.wav: File name too long";

const Row kRows[] = {
    // Clips: the horn's clip is broken and the horn is touched.
    {"ClipMissing", [](const Sandbox& b) { TouchHornScript(b), fs::remove(b.Clip("horn.avi.3GP")); }, kTouchHorn, 0,
     Where::Log, "clip not opened: cannot open", true, "event IPlayerEventListener::OnPlayerOpened(2147483658)",
     "E_FILE_NOT_FOUND"},
    {"ClipEmpty", [](const Sandbox& b) { TouchHornScript(b), Write(b.Clip("horn.avi.3GP"), ""); }, kTouchHorn, 0,
     Where::Log, "clip not opened", true, "event IPlayerEventListener::OnPlayerOpened("},
    {"ClipTruncated", [](const Sandbox& b) { TouchHornScript(b), Truncate(b.Clip("horn.avi.3GP")); }, kTouchHorn, 0,
     Where::Log, "[Error] clip", true},
    {"ClipGarbage", [](const Sandbox& b) { TouchHornScript(b), Write(b.Clip("horn.avi.3GP"), "not a clip at all\n"); },
     kTouchHorn, 0, Where::Log, "clip not opened", true, "event IPlayerEventListener::OnPlayerOpened("},
    {"ClipOutsideTheResourceFolder",
     [](const Sandbox& b) {
       TouchHornScript(b);
       fs::rename(b.Clip("horn.avi.3GP"), b.dir / "horn.3gp");
       fs::create_symlink(b.dir / "horn.3gp", b.Clip("horn.avi.3GP"));
     },
     kTouchHorn, 0, Where::Log, "refused: it lies outside the resource folder", true},
    // The talking clip is broken: the replay still comes.
    {"TalkingClipGarbage", [](const Sandbox& b) { Write(b.Clip("talking.avi.3GP"), "garbage"); }, "--mic {sentence}",
     0, Where::Log, "clip not opened", true, "call AudioOut::Unprepare() = 0"},
    // The still picture.
    {"StillMissing", [](const Sandbox& b) { fs::remove(b.Still()); }, "", 0, Where::Log, "static.jpg", true},
    {"StillEmpty", [](const Sandbox& b) { Write(b.Still(), ""); }, "", 0, Where::Log, "static.jpg", true},
    {"StillTruncated", [](const Sandbox& b) { Truncate(b.Still()); }, "", 0, Where::Log, "static.jpg", true},
    {"StillGarbage", [](const Sandbox& b) { Write(b.Still(), "JFIF? no."); }, "", 0, Where::Log, "static.jpg", true},
    // The resource folder.
    {"ResourceFolderMissing", [](const Sandbox& b) { fs::remove_all(b.Res()); }, "", 2, Where::Stderr,
     "--res: {res} does not exist", false},
    {"ResourceFolderUnreadable",
     [](const Sandbox& b) {
       if (geteuid() == 0) {
         // Permissions do not stop root: a file where the folder should be.
         fs::remove_all(b.Res());
         Write(b.Res(), "a file, not a folder\n");
       } else {
         fs::permissions(b.Res(), fs::perms::none);
       }
     },
     "", 2, Where::Stderr, "--res: ", false, nullptr,
     "chmod 000, or as root (where permissions do not stop reads) a file in place of the folder"},
    // The microphone file: the launcher refuses to start.
    {"MicMissing", nullptr, "--mic {dir}/nothing.wav", 2, Where::Stderr, "nothing.wav", false},
    // A long name is cut in the middle, keeping the file's own name.
    {"MicWithAVeryLongName", nullptr, "--mic {dir}/" + std::string(3000, 'a') + "/voice.wav", 2, Where::Stderr,
     kLongNameEnd.c_str(), false},
    {"MicEmpty", [](const Sandbox& b) { Write(b.dir / "empty.wav", ""); }, "--mic {dir}/empty.wav", 2, Where::Stderr,
     "empty.wav", false},
    {"MicNotAudio", [](const Sandbox& b) { Write(b.dir / "words.wav", "only words\n"); }, "--mic {dir}/words.wav", 2,
     Where::Stderr, "words.wav", false},
    // A format that cannot be decoded is named as the file names it.
    {"MicInAnUnknownWavFormat", SentenceAs(0xFFFF, 1, 16), "--mic {dir}/voice.wav", 2, Where::Stderr,
     "voice.wav: unsupported sound format: WAV format tag 0xFFFF", false},
    {"MicOfFloatsOfSixteenBits", SentenceAs(3, 1, 16), "--mic {dir}/voice.wav", 2, Where::Stderr,
     "voice.wav: unsupported sound format: floating-point samples of 16 bits (WAV format tag 0x0003)", false},
    {"MicOf255Channels", SentenceAs(1, 255, 16), "--mic {dir}/voice.wav", 2, Where::Stderr,
     "voice.wav: unsupported sound format: 255 channels (at most 64)", false},
    // Sound cut short is heard as far as it goes, with a warning.
    {"MicShorterThanItsHeader", SentenceAs(1, 1, 16, 100'000), "--mic {dir}/voice.wav", 0, Where::Stderr,
     "mimlow: warning: {dir}/voice.wav holds 2.3 s of the 3.4 s its header promises", true,
     "call AudioOut::Unprepare() = 0"},
    // Speech in one channel of several keeps its level, so it is heard.
    {"MicFiveOneWithSpeechInTheCentre", SentenceInTheCentre, "--mic {dir}/surround.wav", 0, Where::Log,
     "StopPlayBack", true, "call AudioOut::Unprepare() = 0"},
    {"MicTwoHoursLong", [](const Sandbox& b) { WriteTwoHours(b.dir / "long.wav"); }, "--mic {dir}/long.wav", 2,
     Where::Stderr, "long.wav is longer than 60 minutes", false},
    // Devices that are not there, or go away in use.
    {"NoCaptureDevice", nullptr, "--no-microphone --mic {sentence}", 0, Where::Log,
     "[Error] no microphone: this machine has no capture device", true},
    // Without a speaker the replay plays into nothing at the speaker's pace,
    // so it still ends and listening resumes.
    {"NoPlaybackDevice", nullptr, "--no-speaker --mic {sentence}", 0, Where::Log,
     "[Error] no speaker, playing into nothing: this machine has no playback device", true,
     "call AudioOut::Unprepare() = 0"},
    {"CaptureDeviceLostWhileRecording", nullptr, "--lose-microphone-at 2 --mic {sentence}", 0, Where::Log,
     "[Error] microphone lost: the capture device was disconnected", true,
     "event IAudioInEventListener::OnAudioInInterrupted()"},
    {"PlaybackDeviceLostWhileReplaying", nullptr, "--lose-speaker-at 4.5 --mic {sentence}", 0, Where::Log,
     "[Error] speaker lost: the playback device was disconnected", true,
     "event IAudioOutEventListener::OnAudioOutInterrupted(AudioOut)"},
    {"CaptureDeviceLostAndBack", nullptr, "--lose-microphone-at 2 --restore-microphone-at 5 --mic {sentence}", 0,
     Where::Log, "[Error] microphone lost: the capture device was disconnected", true,
     "event IAudioInEventListener::OnAudioInReleased()"},
    // The replay goes on into nothing and ends, so listening resumes.
    {"PlaybackDeviceLostAndBack", nullptr, "--lose-speaker-at 4.5 --restore-speaker-at 6 --mic {sentence}", 0,
     Where::Log, "[Error] speaker lost: the playback device was disconnected", true,
     "event IAudioOutEventListener::OnAudioOutReleased(AudioOut)"},
    // No display: every row runs without one; with options it runs headless.
    {"NoDisplay", nullptr, "", 0, Where::Log, "StartRecording", true, nullptr, "DISPLAY and WAYLAND_DISPLAY unset"},
    // Bad options and script lines: refused before anything is written.
    {"UnknownOption", nullptr, "--bogus", 2, Where::Stderr, "--bogus", false},
    {"DurationNotANumber", nullptr, "--duration=soon", 2, Where::Stderr, "--duration", false},
    {"SpeakerNotWav", nullptr, "--speaker {dir}/out/speaker.mp3", 2, Where::Stderr, "--speaker needs a .wav file",
     false},
    {"SpeakerInMissingFolder", nullptr, "--speaker {dir}/out/no/such/folder/speaker.wav", 2, Where::Stderr,
     "cannot write", false},
    {"RestoreWithoutLoss", nullptr, "--restore-speaker-at 3", 2, Where::Stderr,
     "--restore-speaker-at needs an earlier --lose-speaker-at", false},
    {"RestoreBeforeLoss", nullptr, "--lose-microphone-at 5 --restore-microphone-at 3", 2, Where::Stderr,
     "--restore-microphone-at needs an earlier --lose-microphone-at", false},
    {"ScriptMissing", nullptr, "--script {dir}/none.script", 2, Where::Stderr, "none.script", false},
    {"ScriptUnknownCommand", [](const Sandbox& b) { Write(b.dir / "bad.script", "1 touch 10 10\n2 dance\n"); },
     "--script {dir}/bad.script", 2, Where::Stderr, "bad.script:2", false},
    {"ScriptTimeGoesBack", [](const Sandbox& b) { Write(b.dir / "bad.script", "3 touch 10 10\n2 touch 10 10\n"); },
     "--script {dir}/bad.script", 2, Where::Stderr, "bad.script:2", false},
    {"ScriptTouchOffScreen", [](const Sandbox& b) { Write(b.dir / "bad.script", "# fine\n1 touch 400 10\n"); },
     "--script {dir}/bad.script", 2, Where::Stderr, "bad.script:2", false},
    {"ScriptEventsAfterTheDuration",
     [](const Sandbox& b) { Write(b.dir / "bad.script", "1 touch 10 10\n9 touch 10 10\n10 quit\n"); },
     "--script {dir}/bad.script", 0, Where::Stderr,
     "warning: 2 script events after the end of the run (--duration 8.000) will not happen, from "
     "{dir}/bad.script:2 on",
     true},
    {"ScriptStartsWithAByteOrderMark", [](const Sandbox& b) { Write(b.dir / "bad.script", "\xEF\xBB\xBF" "1 touch 70 120\n"); },
     "--script {dir}/bad.script", 0, Where::Log, "openVideo()", true, "event ITouchEventListener::OnTouchPressed("},
    {"ScriptQuoteLeftOpen", [](const Sandbox& b) { Write(b.dir / "bad.script", "1 touch 10 10\n2 say \"my voice.wav\n"); },
     "--script {dir}/bad.script", 2, Where::Stderr, "{dir}/bad.script:2: unterminated quote", false},
    {"ScriptSaysNoFile", [](const Sandbox& b) { Write(b.dir / "bad.script", "1 say \"\"\n"); },
     "--script {dir}/bad.script", 2, Where::Stderr, "{dir}/bad.script:1: say needs a file name", false},
    {"ScriptSaysUnreadableFile", [](const Sandbox& b) { Write(b.dir / "bad.script", "1 say {dir}/none.wav\n"); },
     "--script {dir}/bad.script", 2, Where::Stderr, "none.wav", false},
    // Inputs that are not regular files are refused before they are opened,
    // so nothing waits for a FIFO's writer.
    {"ClipIsAFifo", [](const Sandbox& b) { TouchHornScript(b), MakeFifo(b.Clip("horn.avi.3GP")); }, kTouchHorn, 0,
     Where::Log, "it is a FIFO, not a regular file", true, "event IPlayerEventListener::OnPlayerOpened("},
    {"StillIsAFifo", [](const Sandbox& b) { MakeFifo(b.Still()); }, "", 0, Where::Log,
     "static.jpg: it is a FIFO, not a regular file", true},
    {"MicIsAFifo", [](const Sandbox& b) { MakeFifo(b.dir / "mic.wav"); }, "--mic {dir}/mic.wav", 2, Where::Stderr,
     "mic.wav: it is a FIFO, not a regular file", false},
    {"MicIsEndlessZeros", nullptr, "--mic /dev/zero", 2, Where::Stderr,
     "/dev/zero: it is a device, not a regular file", false},
    {"MicIsAFolder", nullptr, "--mic {res}", 2, Where::Stderr, "it is a folder, not a regular file", false},
    {"ScriptIsAFifo", [](const Sandbox& b) { MakeFifo(b.dir / "fifo.script"); }, "--script {dir}/fifo.script", 2,
     Where::Stderr, "fifo.script: it is not a regular file", false},
    {"ScriptSaysAFifo",
     [](const Sandbox& b) { MakeFifo(b.dir / "voice.wav"), Write(b.dir / "bad.script", "1 say voice.wav\n"); },
     "--script {dir}/bad.script", 2, Where::Stderr, "voice.wav: it is not a regular file", false},
    {"ScreenOnAFullDisk", EarlierOutputs, "--mic {sentence} --screen {dir}/out/screen.mp4", 1, Where::Stderr,
     "{dir}/out/screen.mp4: cannot", false, nullptr, "", "out/screen.mp4", FILE_LIMIT(40),
     false},
    // A refused start leaves the earlier outputs as they were.
    {"RefusedStartKeepsEarlierOutputs", EarlierOutputs, "--trace {dir}/no/such/dir/t.txt", 2, Where::Stderr,
     "cannot write {dir}/no/such/dir/t.txt (--trace): no folder", false, nullptr, "", "out/speaker.wav"},
    {"OutputIsAFolder", nullptr, "--log {dir}/out", 2, Where::Stderr, "(--log): it is a folder", false},
    {"SpeakerIsAFifo", [](const Sandbox& b) { MakeFifo(b.dir / "fifo.wav"); },
     "--speaker {dir}/fifo.wav", 2, Where::Stderr, "fifo.wav (--speaker): it is not a regular file", false},
    // An output never overwrites an input, nor another output.
    {"SpeakerIsTheMic", MicAndScript, "--mic {dir}/mic.wav --speaker {dir}/mic.wav", 2, Where::Stderr,
     "--speaker {dir}/mic.wav is the same file as --mic {dir}/mic.wav", false, nullptr, "", "mic.wav"},
    {"TraceIsTheMic", MicAndScript, "--mic {dir}/mic.wav --trace {dir}/mic.wav", 2, Where::Stderr,
     "--trace {dir}/mic.wav is the same file as --mic", false, nullptr, "", "mic.wav"},
    {"LogIsTheScript", MicAndScript, "--script {dir}/bad.script --log {dir}/bad.script", 2, Where::Stderr,
     "--log {dir}/bad.script is the same file as --script", false, nullptr, "", "bad.script"},
    {"SpeakerIsASayFile", MicAndScript, "--script {dir}/bad.script --speaker {dir}/./mic.wav", 2, Where::Stderr,
     "is the same file as say (script line 1)", false, nullptr, "", "mic.wav"},
    {"TraceIsAResource", nullptr, "--trace {res}/static.jpg", 2, Where::Stderr,
     "is the same file as the resource folder's", false, nullptr, "", "res/static.jpg"},
    // Through linked folders too, wherever they lead, and past links that
    // lead back up: each folder is walked once, or the walk never ends.
    {"LogIsAClipInALinkedFolder", ClipsInALinkedFolder, "--log {res}/Video/horn.avi.3GP", 2, Where::Stderr,
     "--log {res}/Video/horn.avi.3GP is the same file as the resource folder's", false, nullptr, "", "clips/horn.avi.3GP"},
    {"SpeakerIsAClipBehindALinkLoop",
     [](const Sandbox& b) {
       ClipsInALinkedFolder(b);
       fs::create_symlink("../res", b.dir / "clips" / "up");
       fs::create_symlink(".", b.dir / "clips" / "here");
       // Two links to their own folder: followed blindly, 2^40 paths.
       fs::create_directories(b.dir / "clips" / "loops");
       fs::create_symlink(".", b.dir / "clips" / "loops" / "a");
       fs::create_symlink(".", b.dir / "clips" / "loops" / "b");
       fs::copy_file(MIMLOW_SOURCE_DIR "/samples/sentence.wav", b.dir / "clips" / "voice.wav");
     },
     "--speaker {dir}/clips/voice.wav", 2, Where::Stderr, "is the same file as the resource folder's", false, nullptr,
     "", "clips/voice.wav"},
    {"ScreenIsAClipInALinkedFolderOfALinkedFolder",
     [](const Sandbox& b) {
       ClipsInALinkedFolder(b);
       fs::create_directories(b.dir / "more");
       fs::create_symlink("../more", b.dir / "clips" / "more");
       fs::copy_file(b.dir / "clips" / "whistle.avi.3GP", b.dir / "more" / "extra.mp4");
     },
     "--screen {dir}/more/extra.mp4", 2, Where::Stderr, "is the same file as the resource folder's", false, nullptr,
     "", "more/extra.mp4"},
    {"LogIsTheTrace", nullptr, "--log {dir}/out/both.txt --trace {dir}/out/../out/both.txt", 2, Where::Stderr,
     "--trace and --log both name", false},
    // Write errors end the run with status 1 and keep the earlier file.
    {"LogToAFullDevice", nullptr, "--log /dev/full", 1, Where::Stderr, "cannot write /dev/full: No space left", false},
    {"TraceToAFullDevice", nullptr, "--trace /dev/full", 1, Where::Stderr, "cannot write /dev/full: No space left",
     false},
    {"TraceOnAFullDisk", EarlierOutputs, "--mic {sentence}", 1, Where::Stderr,
     "cannot write {dir}/out/trace.txt: File too large", false, nullptr, "", "out/trace.txt", FILE_LIMIT(8), false},
    {"SpeakerOnAFullDisk", EarlierOutputs, "--mic {sentence}", 1, Where::Stderr,
     "cannot write {dir}/out/speaker.wav: File too large", false, nullptr, "", "out/speaker.wav", FILE_LIMIT(400)},
};

class BadInput : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    box_.dir = fs::temp_directory_path() / ("mimlow-matrix-" + std::to_string(getpid()) + "-" + GetParam().name);
    fs::remove_all(box_.dir);
    fs::create_directories(box_.Out());
    fs::copy(MIMLOW_SOURCE_DIR "/res", box_.Res(), fs::copy_options::recursive);
  }
  void TearDown() override {
    std::error_code ec;
    if (fs::exists(box_.Res(), ec)) fs::permissions(box_.Res(), fs::perms::owner_all, ec);
    fs::remove_all(box_.dir, ec);
  }
  Sandbox box_;
};

INSTANTIATE_TEST_SUITE_P(Matrix, BadInput, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(BadInput, EndsAsItsRowSays) {
  const Row& row = GetParam();
  SCOPED_TRACE(row.why);
  if (row.prepare) row.prepare(box_);
  // Script files may name the sandbox.
  for (const char* script : {"bad.script", "touch.script"}) {
    if (fs::exists(box_.dir / script)) Write(box_.dir / script, Fill(Slurp(box_.dir / script), box_));
  }
  const fs::path out = box_.Out();
  const auto before = Contents(out);
  const std::string kept = row.keeps ? Slurp(box_.dir / row.keeps) : "";
  std::string command = "cd " + box_.dir.string() + " && " + row.shell +
                        // A launcher that hangs fails its row instead of the whole run.
                        "timeout -k 5 120 env -u DISPLAY -u WAYLAND_DISPLAY " +
                        MIMLOW_BINARY + " --res " + box_.Res().string() + " --duration 8";
  // Every output file, unless the row is about that one.
  for (const char* file : {"log.txt", "trace.txt", "speaker.wav", "screen.mp4"}) {
    const std::string option = "--" + fs::path(file).stem().string();
    const bool media = option == "--speaker" || option == "--screen";
    if (row.arguments.find(option + " ") == std::string::npos && (row.mediaOutputs || !media))
      command += " " + option + " " + (out / file).string();
  }
  command += " " + Fill(row.arguments, box_) + " >stdout.txt 2>stderr.txt";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << "the launcher did not exit normally: " << raw;
  const std::string err = Slurp(box_.dir / "stderr.txt");
  const std::string log = Slurp(out / "log.txt");
  const std::string trace = Slurp(out / "trace.txt");

  EXPECT_EQ(WEXITSTATUS(raw), row.status) << err;
  EXPECT_THAT(row.where == Where::Stderr ? err : log, HasSubstr(Fill(row.message, box_))) << "stderr:\n" << err;
  if (row.runs) {
    EXPECT_THAT(log, HasSubstr("> Application finished.")) << err;
    EXPECT_THAT(trace, HasSubstr("8.000 call Application::Execute(")) << "the run reached its end";
    for (const char* file : {"log.txt", "trace.txt", "speaker.wav", "screen.mp4"}) {
      EXPECT_GT(fs::file_size(out / file), 0u) << file;
    }
    if (row.traceHas) {
      EXPECT_THAT(trace, HasSubstr(row.traceHas));
    }
  } else if (row.status == 2) {
    EXPECT_EQ(Contents(out), before) << "a refused start changes nothing, and writes not even part of a file";
  }
  if (row.keeps) {
    EXPECT_EQ(Slurp(box_.dir / row.keeps), kept) << row.keeps << " was changed";
  }
  for (const auto& [name, bytes] : Contents(out)) {
    EXPECT_NE(name.front(), '.') << "a temporary file was left behind: " << name;
  }
}

}  // namespace
