/*
 * Turns argv into an Options value with CLI11: each option is bound to a field of one local
 * Options, so parsing fills the fields and an option not given leaves its default. Checks on
 * single values sit with the options; the rules on file extensions and on a restore after its loss
 * follow the parse. A result without a value means the launcher should exit with exitCode, which
 * is 0 after help or version and 2 after a refused command line.
 */
#include "Options.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <tuple>

namespace mimlow {

std::optional<Options> ParseOptions(int argc, char** argv, int& exitCode) {
  Options o;
  CLI::App app{"Mimlow: a cartoon cow that repeats what you say, one and a half times faster.", "mimlow"};
  app.set_version_flag("--version", std::string("mimlow ") + MIMLOW_VERSION);
  app.add_flag("--headless", o.headless, "Run on the virtual clock (the default when no display is set)");
  app.add_option("--res", o.res, "Resource folder")->type_name("DIR");
  app.add_option("--log", o.log,
                 "Write log records to FILE ('-': standard error; default: the terminal headless, "
                 "$XDG_STATE_HOME/mimlow/mimlow.log in a window)")
      ->type_name("FILE");
  app.add_flag("--verbose", o.verbose, "Every log record on standard error too (a window shows only warnings there)");
  app.add_option("--trace", o.trace, "Write the platform trace to FILE")->type_name("FILE");

  auto* desktop = "Desktop";
  app.add_option("--scale", o.scale, "Window scale factor (default: fit the screen)")
      ->check(CLI::Range(1, 16))
      ->group(desktop);
  app.add_flag("--fullscreen", o.fullscreen, "Start in full screen")->group(desktop);
  app.add_option("--mic-device", o.micDevice, "Capture device name")->type_name("NAME")->group(desktop);
  app.add_option("--speaker-device", o.speakerDevice, "Playback device name")->type_name("NAME")->group(desktop);
  app.add_flag("--list-audio-devices", o.listAudioDevices, "Print the audio device names and exit")->group(desktop);

  auto* headless = "Headless";
  app.add_option("--script", o.script, "Scripted events")->type_name("FILE")->group(headless);
  app.add_option("--mic", o.mic, "Audio file the microphone hears from t = 0")->type_name("FILE")->group(headless);
  app.add_option("--speaker", o.speaker, "Write everything the speaker plays, 48000 Hz")
      ->type_name("FILE.wav")
      ->group(headless);
  app.add_option("--screen", o.screen, "Record every frame presented (with --speaker: and the sound)")
      ->type_name("FILE.mp4")
      ->group(headless);
  app.add_option("--duration", o.durationSeconds, "End the run then, if the script has not")
      ->type_name("SECONDS")
      ->check(CLI::Range(0.0, 1e7))
      ->group(headless);
  app.add_option("--ticks", o.tickOrigin, "Tick count the application reads at start (repeatable seeds)")
      ->type_name("MS")
      ->group(headless);
  // Stored as text, so this parse does not check its form.
  app.add_option("--echo", o.echo,
                 "The microphone also hears what the speaker plays, scaled by GAIN and DELAY_MS later "
                 "(a loudspeaker next to the microphone)")
      ->type_name("GAIN:DELAY_MS")
      ->group(headless);

  // Hidden: a machine without a microphone or speaker, or one that loses it
  // (and perhaps gets it back), so many seconds into the run.
  app.add_flag("--no-microphone", o.noMicrophone)->group("");
  app.add_flag("--no-speaker", o.noSpeaker)->group("");
  // The upper bound keeps the times convertible: DeviceOutage turns seconds into nanoseconds, and
  // 1e7 s gives 1e16, well within 64 bits.
  app.add_option("--lose-microphone-at", o.loseMicrophoneAt)->check(CLI::Range(0.0, 1e7))->group("");
  app.add_option("--lose-speaker-at", o.loseSpeakerAt)->check(CLI::Range(0.0, 1e7))->group("");
  app.add_option("--restore-microphone-at", o.restoreMicrophoneAt)->check(CLI::Range(0.0, 1e7))->group("");
  app.add_option("--restore-speaker-at", o.restoreSpeakerAt)->check(CLI::Range(0.0, 1e7))->group("");

  // Positional words collect here. After -- even words that begin with a dash are taken, so the
  // application's own flags are not read as the launcher's.
  app.add_option("app-arguments", o.appArguments, "Arguments for the application, after --");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version arrive as exceptions too. exit prints their text or the error and gives
    // CLI11's own code, of which any nonzero one becomes 2.
    exitCode = app.exit(e) == 0 ? 0 : 2;
    return std::nullopt;
  }
  // The comparison is exact: voice.WAV is refused, and so is a file named just .wav, whose
  // extension is empty.
  if (o.speaker && o.speaker->extension() != ".wav") {
    std::fprintf(stderr, "mimlow: --speaker needs a .wav file\n");
    exitCode = 2;
    return std::nullopt;
  }
  for (const auto& [device, lost, back] : {std::tuple{"microphone", o.loseMicrophoneAt, o.restoreMicrophoneAt},
                                           std::tuple{"speaker", o.loseSpeakerAt, o.restoreSpeakerAt}}) {
    // A restore needs a loss strictly before it: lost at 5 and back at 8 passes, while back at 5,
    // or back with no loss, is refused. A loss alone is accepted and lasts for the rest of the
    // run.
    if (back && !(lost && *back > *lost)) {
      std::fprintf(stderr, "mimlow: --restore-%s-at needs an earlier --lose-%s-at\n", device, device);
      exitCode = 2;
      return std::nullopt;
    }
  }
  if (o.screen && o.screen->extension() != ".mp4") {
    std::fprintf(stderr, "mimlow: --screen needs a .mp4 file\n");
    exitCode = 2;
    return std::nullopt;
  }
  // argc counts the program name, so 1 means no words followed it.
  o.none = argc <= 1;
  return o;
}

}  // namespace mimlow
