/*
 * Turns argv into an Options value in three steps. The options are first declared on a CLI11
 * parser bound to the fields of one Options object, then the parse fills those fields and checks
 * single values, and last come the rules that span several options or concern file names. A
 * refusal at any step prints its message and returns nothing, with the exit code set to 2; help
 * and version return nothing with 0. On success the exit code is left untouched.
 */
#include "Options.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <tuple>

#include "EchoPath.h"
#include "FileNames.h"
#include "OptionValues.h"

namespace mimlow {

namespace {

// What the run ends with; --help lists these, and the manual page and the
// README give the same.
const char* const kExitStatuses =
    "Exit status:\n"
    "  0      the application ran and ended normally\n"
    "  1      the application failed or could not be loaded, an output could not be written, or a display is set "
    "but no window could be opened\n"
    "  2      a bad option or value, an unreadable input file or a script error; nothing was written\n"
    "  128+N  a headless run was ended by signal N (SIGINT, SIGTERM or SIGHUP), its files finished up to then\n";

// A stream rather than std::to_string, so that 30 reads "(default: 30)" and not "30.000000". It
// keeps six significant digits, so a default of a million or more would show in exponent form.
std::string Default(double value) {
  std::ostringstream text;
  text << " (default: " << value << ")";
  return text.str();
}

// How many words follow the first "--". The parser gives the application
// every word that is no option, so any beyond these came before the "--".
std::size_t WordsAfterTheMark(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // For "mimlow -- a b" argc is 4 and the mark is at 1, which leaves 4 - 1 - 1 = 2 words.
    if (std::strcmp(argv[i], "--") == 0) return static_cast<std::size_t>(argc - i - 1);
  }
  return 0;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, char** argv, int& exitCode) {
  // The parser keeps references to these fields, so this object must stay in place until parsing
  // is done. A field whose option is not given keeps its initial value.
  Options o;
  CLI::App app{"Mimlow: a cartoon cow that repeats what you say, one and a half times faster.", "mimlow"};
  app.set_version_flag("--version", std::string("mimlow ") + MIMLOW_VERSION);
  app.footer(kExitStatuses);
  app.add_flag("--headless", o.headless, "Run on the virtual clock (the default when no display is set)");
  app.add_option("--res", o.res,
                 "Resource folder: the still picture static.jpg and the clips in Video/ "
                 "(default: share/mimlow/res beside the binaries)")
      ->type_name("DIR")
      ->check(ReadableFolder());
  app.add_option("--log", o.log,
                 "Write log records to FILE, '-' for standard error "
                 "(default: standard error headless, $XDG_STATE_HOME/mimlow/mimlow.log in a window)")
      ->type_name("FILE");
  app.add_flag("--verbose", o.verbose, "Every log record on standard error too (a window shows only warnings there)");
  app.add_option("--trace", o.trace, "Write the platform trace to FILE")->type_name("FILE");

  // More than a heading in the help: the loop at the end picks out the window options by this
  // group name, so moving an option in or out of the group also changes what windowOptions
  // reports.
  auto* desktop = "Desktop";
  app.add_option("--scale", o.scale,
                 "Window scale factor, " + RangeWords(kScales) +
                     ", for this run (default: as last left, else the largest that fits the screen)")
      ->type_name("N")
      ->check(WholeNumberIn(kScales))
      ->group(desktop);
  app.add_flag("--fullscreen", o.fullscreen, "Start in full screen, for this run (default: as last left)")
      ->group(desktop);
  app.add_flag("--windowed", o.windowed, "Start in a window, for this run (default: as last left)")->group(desktop);
  app.add_option("--mic-device", o.micDevice, "Capture device (default: the system's)")
      ->type_name("NAME")
      ->group(desktop);
  app.add_option("--speaker-device", o.speakerDevice, "Playback device (default: the system's)")
      ->type_name("NAME")
      ->group(desktop);
  // The pointer is kept so that the loop at the end can leave this flag out of windowOptions,
  // although it belongs to the same group.
  auto* listDevices =
      app.add_flag("--list-audio-devices", o.listAudioDevices, "Print the audio device names and exit")
          ->group(desktop);

  auto* headless = "Headless";
  app.add_option("--script", o.script, "Scripted events")->type_name("FILE")->group(headless);
  app.add_option("--mic", o.mic, "Audio file the microphone hears from t = 0 (default: silence)")
      ->type_name("FILE")
      ->group(headless);
  app.add_option("--speaker", o.speaker, "Write everything the speaker plays, 48000 Hz")
      ->type_name("FILE.wav")
      ->group(headless);
  app.add_option("--screen", o.screen, "Record every frame presented (with --speaker: and the sound)")
      ->type_name("FILE.mp4")
      ->group(headless);
  // The default shown is read from the field itself, which still holds its initial value because
  // nothing has been parsed yet.
  app.add_option("--duration", o.durationSeconds,
                 "End the run then, if the script has not; " + RangeWords(kSeconds) + Default(o.durationSeconds))
      ->type_name("SECONDS")
      ->check(NumberIn(kSeconds))
      ->group(headless);
  app.add_option("--ticks", o.tickOrigin,
                 "Tick count the application reads at start, " + RangeWords(kTickCounts) +
                     "; it seeds the random choices, so runs repeat" + Default(o.tickOrigin))
      ->type_name("MS")
      ->check(WholeNumberIn(kTickCounts))
      ->group(headless);
  using headless::EchoSettings;
  // Stored as text, GAIN:DELAY_MS in one string; the limits named here come from the EchoSettings
  // constants.
  app.add_option("--echo", o.echo,
                 "The microphone also hears what the speaker plays, scaled by GAIN, " +
                     RangeWords({0, EchoSettings::kMaximumGain}) + ", and DELAY_MS, " +
                     RangeWords({EchoSettings::kMinimumDelay.count(), EchoSettings::kMaximumDelay.count()}) +
                     ", later (a loudspeaker next to the microphone)")
      ->type_name("GAIN:DELAY_MS")
      ->group(headless);

  // Hidden: a machine without a microphone or speaker, or one that loses it
  // (and perhaps gets it back), so many seconds into the run.
  app.add_flag("--no-microphone", o.noMicrophone)->group("");
  app.add_flag("--no-speaker", o.noSpeaker)->group("");
  app.add_option("--lose-microphone-at", o.loseMicrophoneAt)->check(NumberIn(kSeconds))->group("");
  app.add_option("--lose-speaker-at", o.loseSpeakerAt)->check(NumberIn(kSeconds))->group("");
  app.add_option("--restore-microphone-at", o.restoreMicrophoneAt)->check(NumberIn(kSeconds))->group("");
  app.add_option("--restore-speaker-at", o.restoreSpeakerAt)->check(NumberIn(kSeconds))->group("");

  app.add_option("app-arguments", o.appArguments, "Arguments for the application, after --");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version requests arrive as exceptions too, with code 0. app.exit prints the text or
    // the error message and returns the parser's own code, such as 105 for a failed check; every
    // code but 0 becomes 2, as the exit status list promises.
    exitCode = app.exit(e) == 0 ? 0 : 2;
    return std::nullopt;
  }
  // Returns nullopt so that a failed rule can print, set the exit code and leave in one return
  // statement.
  auto refuse = [&](const std::string& message) {
    std::fprintf(stderr, "mimlow: %s\n", message.c_str());
    exitCode = 2;
    return std::nullopt;
  };
  // With "mimlow foo -- bar" the parser collects foo and bar, but only one word follows the mark,
  // so foo is refused. Stray words come first in the list, which is why front() names one; the
  // list cannot be empty here, as its size exceeds a count of at least 0.
  if (o.appArguments.size() > WordsAfterTheMark(argc, argv)) {
    return refuse("unexpected argument '" + o.appArguments.front() +
                  "' (arguments for the application go after --, as in: mimlow -- " + o.appArguments.front() + ")");
  }
  if (o.fullscreen && o.windowed) return refuse("--fullscreen and --windowed cannot both be given");
  if (o.speaker && !HasExtension(*o.speaker, ".wav")) return refuse("--speaker needs a .wav file");
  for (const auto& [device, lost, back] : {std::tuple{"microphone", o.loseMicrophoneAt, o.restoreMicrophoneAt},
                                           std::tuple{"speaker", o.loseSpeakerAt, o.restoreSpeakerAt}}) {
    // One test covers both a missing loss and a wrong order: a restore at 8 passes with a loss at
    // 5, but not with a loss at 8 or with none. A loss without a restore is allowed.
    if (back && !(lost && *back > *lost)) {
      return refuse(std::string("--restore-") + device + "-at needs an earlier --lose-" + device + "-at");
    }
  }
  if (o.screen && !HasExtension(*o.screen, ".mp4")) return refuse("--screen needs a .mp4 file");
  for (const CLI::Option* option : app.get_options()) {
    // Counts what was written, not what was changed: an option given with its usual value is
    // listed too.
    if (option->get_group() == desktop && option != listDevices && option->count() > 0) {
      o.windowOptions.push_back(option->get_name());
    }
  }
  // argv holds the program's name first, so one word or fewer means nothing was given; even a lone
  // "--" makes this false.
  o.none = argc <= 1;
  return o;
}

}  // namespace mimlow
