// Records the screen and the speaker's sound into a video, as the desktop
// does with F9, and hands it to the phone's share sheet, or saves it.
'use strict';

// The first kind of video the browser records, in the order phones play
// them best: MP4 (H.264 with AAC, then with Opus, then the browser's own
// choice), else WebM.
const kRecordingTypes = [
  'video/mp4;codecs=avc1,mp4a.40.2',
  'video/mp4;codecs=avc1,opus',
  'video/mp4',
  'video/webm;codecs=vp8,opus',
  'video/webm',
];

function recordingType() {
  return kRecordingTypes.find((type) => MediaRecorder.isTypeSupported(type)) || '';
}

// mimlow-YYYYMMDD-HHMMSS.mp4 (or .webm), in local time, as the desktop
// names its recordings.
function recordingName(date, type) {
  const two = (n) => String(n).padStart(2, '0');
  const day = `${date.getFullYear()}${two(date.getMonth() + 1)}${two(date.getDate())}`;
  const time = `${two(date.getHours())}${two(date.getMinutes())}${two(date.getSeconds())}`;
  return `mimlow-${day}-${time}.${/^video\/mp4/.test(type) ? 'mp4' : 'webm'}`;
}

// The share sheet where the browser has one for files, else a download.
async function shareOrSave(file, url, title) {
  if (navigator.canShare && navigator.share && navigator.canShare({ files: [file] })) {
    try {
      await navigator.share({ files: [file], title });
      return;
    } catch (error) {
      // Closed by the visitor; anything else, and the file is saved instead.
      if (error.name === 'AbortError') return;
    }
  }
  const link = document.createElement('a');
  link.href = url;
  link.download = file.name;
  document.body.appendChild(link);
  link.click();
  link.remove();
}

// The record and share buttons. `sound()` gives the page's audio, if it has
// started ({ context, speaker }); `changed()` is told when a recording
// starts or ends.
class ScreenRecording {
  // A browser may have MediaRecorder and record nothing with it (WebKitGTK
  // without its encoders takes no type at all).
  static supported() {
    return typeof MediaRecorder === 'function' && typeof HTMLCanvasElement.prototype.captureStream === 'function' && recordingType() !== '';
  }

  constructor({ canvas, record, share, words, sound, changed }) {
    this.canvas = canvas;
    this.recordButton = record;
    this.shareButton = share;
    this.words = words;
    this.sound = sound;
    this.changed = changed;
    this.recorder = null;
    this.kept = null; // the last recording, a File
    this.keptUrl = null; // its address for a download, until the next replaces it
    share.setAttribute('aria-label', words.share);
    share.title = words.share;
    record.hidden = !ScreenRecording.supported();
    record.addEventListener('click', () => (this.recording ? this.stop() : this.start()));
    share.addEventListener('click', () => this.kept && shareOrSave(this.kept, this.keptUrl, 'Mimlow'));
    this.showButtons();
  }

  get recording() {
    return this.recorder !== null;
  }

  start() {
    const audio = this.sound();
    if (this.recording || !audio) return;
    const type = recordingType();
    const video = this.canvas.captureStream();
    // Where the speaker's sound goes, a copy goes into the recording too.
    const speakerCopy = new MediaStreamAudioDestinationNode(audio.context, { channelCount: 1 });
    audio.speaker.connect(speakerCopy);
    const tracks = [...video.getVideoTracks(), ...speakerCopy.stream.getAudioTracks()];
    const release = () => {
      try {
        audio.speaker.disconnect(speakerCopy);
      } catch {
        // the audio was closed meanwhile
      }
      for (const track of tracks) track.stop();
    };
    let recorder;
    try {
      recorder = new MediaRecorder(new MediaStream(tracks), type ? { mimeType: type } : {});
      // A second at a time, so that what was recorded is in hand if the
      // browser freezes the page before the end is told.
      recorder.start(1000);
    } catch (error) {
      release();
      console.warn(`no recording: ${error.message || error}`);
      return;
    }
    const name = recordingName(new Date(), recorder.mimeType || type);
    const chunks = [];
    recorder.addEventListener('dataavailable', ({ data }) => data.size && chunks.push(data));
    recorder.addEventListener('stop', () => {
      release();
      this.kept = new File(chunks, name, { type: (recorder.mimeType || type || 'video/webm').split(';')[0] });
      if (this.keptUrl) URL.revokeObjectURL(this.keptUrl);
      this.keptUrl = URL.createObjectURL(this.kept);
      if (this.recorder === recorder) this.recorder = null;
      this.showButtons();
      this.changed();
    });
    // The canvas gives a frame only when it is drawn; the recording begins
    // with the picture already shown.
    this.redraw();
    this.recorder = recorder;
    this.showButtons();
    this.changed();
  }

  redraw() {
    const drawing = this.canvas.getContext('2d');
    drawing.putImageData(drawing.getImageData(0, 0, this.canvas.width, this.canvas.height), 0, 0);
  }

  // Ends the recording and keeps it; nothing while none runs.
  stop() {
    if (this.recorder && this.recorder.state !== 'inactive') this.recorder.stop();
  }

  showButtons() {
    const label = this.recording ? this.words.stopRecording : this.words.record;
    this.recordButton.setAttribute('aria-label', label);
    this.recordButton.title = label;
    this.recordButton.setAttribute('aria-pressed', String(this.recording));
    this.recordButton.disabled = !this.sound();
    this.shareButton.hidden = this.recording || !this.kept;
  }
}
