// The page around the program: the canvas, the pointer and keys, the page's
// visibility, the "tap to start" layer, and Web Audio for the speaker and
// microphone. The program calls MimlowPage; the page calls the program's
// exported mimlow_* functions.
'use strict';

const kWidth = 400;
const kHeight = 240;
const kSpeakerRate = 48000;

// The parts of the cow that react to a touch, in screen pixels, bounds
// included. They mirror the application's own regions: the page needs
// them only to give the keyboard and screen readers a target on each.
const kHotRegions = [
  { name: 'horn', left: 52, right: 95, top: 77, bottom: 162 },
  { name: 'neck', left: 172, right: 215, top: 62, bottom: 183 },
  { name: 'udder', left: 285, right: 370, top: 80, bottom: 160 },
];

const stage = document.getElementById('stage');
const frame = document.getElementById('frame');
const screenCanvas = document.getElementById('screen');
const screenContext = screenCanvas.getContext('2d');
const startLayer = document.getElementById('start');
const notice = document.getElementById('notice');
const noticeText = document.getElementById('notice-text');
const retry = document.getElementById('retry');
const noticeClose = document.getElementById('notice-close');
const fullScreen = document.getElementById('full-screen');
const update = document.getElementById('update');
const controls = document.getElementById('controls');

// The page speaks the visitor's language where it can (words.js).
const pageLanguage = chooseLanguage(navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || 'en']);
const words = kWords[pageLanguage];
function wordsWith(key, reason) {
  return words[key].replace('{reason}', reason);
}
document.documentElement.lang = pageLanguage;
document.getElementById('start-text').textContent = words.start;
document.getElementById('start-why').textContent = words.why;
document.getElementById('turn').textContent = words.turn;
screenCanvas.setAttribute('aria-label', words.screen);
fullScreen.setAttribute('aria-label', words.fullScreen);
fullScreen.title = words.fullScreen;
retry.textContent = words.tryAgain;
noticeClose.setAttribute('aria-label', words.close);
update.textContent = words.update;
document.getElementById('progress').setAttribute('aria-label', words.loading);
const listeningSign = new ListeningSign(document.getElementById('listening'), {
  off: words.signOff,
  listening: words.signListening,
  hearing: words.signHearing,
  talking: words.signTalking,
});

const parameters = new URLSearchParams(location.search);
// "test": the page keeps what the speaker played and the microphone gave,
// and its console's lines, for drivers that cannot read the console.
const testMode = parameters.has('test');
const consoleLines = [];
if (testMode) {
  for (const level of ['log', 'warn', 'error']) {
    const real = console[level];
    console[level] = (...args) => {
      consoleLines.push(args.join(' '));
      real.apply(console, args);
    };
  }
  window.addEventListener('error', (event) => consoleLines.push(`page error: ${event.message}`));
}

let ready = false; // the program runs and takes the page's calls
let audio = null; // { context, speaker, microphone } once started
let speakerStream = 0;
let microphoneStream = 0;
let microphoneRefused = null; // the reason, once refused
let shownFrame = null; // the last picture shown
let microphoneLive = false; // its sound has begun to come

// The record and share buttons (recorder.js).
const recording = new ScreenRecording({
  canvas: screenCanvas,
  record: document.getElementById('record'),
  share: document.getElementById('share'),
  words,
  sound: () => (audio && soundIsOn ? audio : null),
  changed: () => runSoundOnlyWhenUsed(),
});

// A notice takes its room below the screen, which shrinks to leave it.
function say(text) {
  noticeText.textContent = text;
  notice.hidden = !text;
  layOut();
}

// The largest scale that fits, whole or not; the rest is letterbox. A
// whole number of the display's own pixels per screen pixel keeps the
// pixels square and sharp; any other scale is drawn smoothly, as square
// pixels of unequal sizes would show.
function layOut() {
  const ratio = window.devicePixelRatio || 1;
  const noticeHeight = notice.hidden ? 0 : notice.offsetHeight;
  const room = placeControls(window.innerWidth, window.innerHeight - noticeHeight);
  stage.style.bottom = `${noticeHeight + room.bottom}px`;
  stage.style.right = `${room.right}px`;
  const scale = Math.min((window.innerWidth - room.right) / kWidth, (window.innerHeight - noticeHeight - room.bottom) / kHeight);
  screenCanvas.style.width = `${kWidth * scale}px`;
  screenCanvas.style.height = `${kHeight * scale}px`;
  const devicePixels = scale * ratio;
  screenCanvas.style.imageRendering = Math.abs(devicePixels - Math.round(devicePixels)) < 1e-6 ? 'pixelated' : 'auto';
}
// The buttons and the microphone sign, once shown, go in the letterbox:
// beside the screen where the window is wider than the picture, else below
// it. Where the letterbox is too thin for them, the screen leaves them room
// on the side that costs it less: the room it leaves is returned.
const kControlsBand = 40;
function placeControls(width, height) {
  if (controls.hidden) return { right: 0, bottom: 0 };
  const fit = Math.min(width / kWidth, height / kHeight);
  let beside = width / kWidth > height / kHeight;
  let room = { right: 0, bottom: 0 };
  if ((beside ? width - kWidth * fit : height - kHeight * fit) / 2 < kControlsBand) {
    beside = Math.min((width - kControlsBand) / kWidth, height / kHeight) >= Math.min(width / kWidth, (height - kControlsBand) / kHeight);
    room = beside ? { right: kControlsBand, bottom: 0 } : { right: 0, bottom: kControlsBand };
  }
  controls.className = beside ? 'beside' : 'below';
  return room;
}

// A phone turned the other way, and a zoom, are resizes too.
window.addEventListener('resize', layOut);
layOut();

// Pointer positions in screen coordinates; null when outside the screen.
function screenPoint(event) {
  const box = screenCanvas.getBoundingClientRect();
  const x = Math.floor(((event.clientX - box.left) * kWidth) / box.width);
  const y = Math.floor(((event.clientY - box.top) * kHeight) / box.height);
  return { x: Math.min(kWidth - 1, Math.max(0, x)), y: Math.min(kHeight - 1, Math.max(0, y)) };
}

// A touch waits for the clips, which come after the first frame (clips.js).
function touch(phase, x, y) {
  MimlowClips.whenIn(() => Module._mimlow_touch(phase, x, y));
}

let fingerDown = false;
screenCanvas.addEventListener('pointerdown', (event) => {
  if (!ready || !event.isPrimary || fingerDown) return;
  fingerDown = true;
  screenCanvas.setPointerCapture(event.pointerId);
  const p = screenPoint(event);
  touch(0, p.x, p.y);
  event.preventDefault();
});
screenCanvas.addEventListener('pointermove', (event) => {
  if (!fingerDown || !event.isPrimary) return;
  const p = screenPoint(event);
  touch(1, p.x, p.y);
});
for (const type of ['pointerup', 'pointercancel']) {
  screenCanvas.addEventListener(type, (event) => {
    if (!fingerDown || !event.isPrimary) return;
    fingerDown = false;
    const p = screenPoint(event);
    touch(2, p.x, p.y);
  });
}

// A target over each part of the cow, for the keyboard and screen readers:
// pressing it touches the part's centre, as a finger would. Fingers and
// the mouse go through to the canvas.
for (const region of kHotRegions) {
  const target = document.createElement('button');
  target.type = 'button';
  target.className = 'target';
  target.dataset.region = region.name;
  target.setAttribute('aria-label', words[region.name]);
  const percent = (value, of) => `${(value * 100) / of}%`;
  target.style.left = percent(region.left, kWidth);
  target.style.top = percent(region.top, kHeight);
  target.style.width = percent(region.right - region.left + 1, kWidth);
  target.style.height = percent(region.bottom - region.top + 1, kHeight);
  const x = Math.floor((region.left + region.right) / 2);
  const y = Math.floor((region.top + region.bottom) / 2);
  target.addEventListener('click', () => {
    if (!ready || fingerDown) return;
    touch(0, x, y);
    touch(2, x, y);
  });
  frame.insertBefore(target, controls);
}

function onKey(event, down) {
  if (!ready || event.repeat || event.ctrlKey || event.altKey || event.metaKey) return;
  // Enter and Space on one of the page's buttons press it, for the
  // application they are not.
  if ((event.key === 'Enter' || event.key === ' ') && event.target instanceof HTMLButtonElement) return;
  const taken = Module.ccall('mimlow_key', 'number', ['number', 'string'], [down ? 1 : 0, event.key]);
  // Tab goes on moving the focus as well: it is the way to the cow's parts.
  if (taken && event.key !== 'Tab') event.preventDefault();
}
window.addEventListener('keydown', (event) => onKey(event, true));
window.addEventListener('keyup', (event) => onKey(event, false));

// Web Audio runs only while Mimlow plays or listens: an audio context that
// runs for nothing wakes hundreds of times a second. Hidden, Mimlow does
// neither. A change takes a while, and the context's state tells only once
// it is done, so each look waits for the change before it. Shown, the
// context rests only once it has been unused for a moment: the speaker
// opens just after the microphone closes when a replay starts, and an
// engine may take a second to resume its output and then render that
// second at once, faster than the program can refill the speaker (found
// in WebKitGTK: gaps in a replay's first second).
const kRestAfterMs = 1000;
let soundChange = Promise.resolve();
let restTimer = 0;
function soundUsed() {
  return (
    document.visibilityState === 'visible' &&
    (speakerStream !== 0 || (microphoneStream !== 0 && audio.microphone !== null) || recording.recording)
  );
}

function runSoundOnlyWhenUsed() {
  showListening();
  if (!audio) return;
  clearTimeout(restTimer);
  restTimer = 0;
  const used = soundUsed();
  if (!used && document.visibilityState === 'visible') {
    restTimer = setTimeout(() => {
      restTimer = 0;
      if (audio && !soundUsed()) changeSound(false);
    }, kRestAfterMs);
    return;
  }
  changeSound(used);
}

function changeSound(used) {
  const context = audio && audio.context;
  if (!context) return;
  soundChange = soundChange
    .then(() => {
      if (used && context.state === 'suspended') return context.resume();
      if (!used && context.state === 'running') return context.suspend();
      return undefined;
    })
    .catch(() => {});
}

document.addEventListener('visibilitychange', () => {
  if (testMode) MimlowPage.shown.push([performance.now(), document.visibilityState]);
  if (ready) Module._mimlow_visible(document.visibilityState === 'visible' ? 1 : 0);
  // Hidden, the recording ends and is kept.
  if (document.visibilityState !== 'visible') recording.stop();
  runSoundOnlyWhenUsed();
});

function reportMicrophoneLost(reason) {
  if (microphoneStream) Module.ccall('mimlow_capture_lost', null, ['number', 'string'], [microphoneStream, reason]);
}

async function startMicrophone(context, current, onLive) {
  if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
    throw new Error('this browser gives pages no microphone here (it needs https or localhost)');
  }
  // The program listens for loud sound itself; the browser's voice
  // processing would only get in its way.
  const stream = await navigator.mediaDevices.getUserMedia({
    audio: { channelCount: 1, echoCancellation: false, noiseSuppression: false, autoGainControl: false },
  });
  if (!current()) {
    for (const track of stream.getTracks()) track.stop();
    return null;
  }
  const source = context.createMediaStreamSource(stream);
  const node = new AudioWorkletNode(context, 'mimlow-microphone', { numberOfInputs: 1, numberOfOutputs: 0 });
  node.port.onmessage = ({ data }) => {
    if (data.live) {
      onLive();
      return;
    }
    if (!microphoneStream) return;
    const { second } = data;
    const copy = Module._malloc(second.length);
    if (!copy) return;
    Module.HEAPU8.set(second, copy);
    if (testMode) {
      MimlowPage.captured.push(second.slice());
      MimlowPage.capturedAt.push(heardAtOnPage(context, data.frame));
    }
    // How long the second waited on its way here, its last sample's time
    // against the context's: a busy page holds it up, and the program's
    // gate must know when each sample was heard.
    const last = data.frame / context.sampleRate + (second.length - 1) / 32000;
    Module._mimlow_captured(microphoneStream, copy, second.length, Math.max(0, (context.currentTime - last) * 1000));
  };
  source.connect(node);
  for (const track of stream.getAudioTracks()) {
    track.addEventListener('ended', () => {
      microphoneRefused = 'the microphone was disconnected';
      say(words.microphoneDisconnected);
      reportMicrophoneLost(microphoneRefused);
      showListening();
    });
  }
  return { node, stream, source };
}

// For tests: when the context's `frame`, taken of late, is heard at the
// output, on the page's clock, as the engine itself tells; not a number
// where it cannot tell (an engine without the call, or one that gives a
// stale stamp just after the context resumed).
// The stamp is asked for a few times a second only: in some engines the
// call is slow.
let outputStamp = { at: -Infinity };
function heardAtOnPage(context, frame) {
  if (!context.getOutputTimestamp) return NaN;
  const now = performance.now();
  if (now - outputStamp.at > 100) outputStamp = { at: now, ...context.getOutputTimestamp() };
  const heard = outputStamp.performanceTime + (frame / kSpeakerRate - outputStamp.contextTime) * 1000;
  return Math.abs(heard - now) < 1500 ? heard : NaN;
}

// Samples from the speaker's worklet to the listener: the engine's own
// processing and its output device's, where it tells them.
function latencyFrames(context) {
  return Math.round(((context.outputLatency || 0) + (context.baseLatency || 0)) * kSpeakerRate);
}

// The program may open the speaker from now on. It may not run yet (a tap
// before it has loaded): then it is told as soon as it does.
let soundIsOn = false;
function soundStarted() {
  if (soundIsOn) return;
  soundIsOn = true;
  if (ready) Module._mimlow_sound_started(latencyFrames(audio.context));
  showListening();
}

// The microphone sign, from what the page knows of the program's
// microphone and speaker.
function showListening() {
  listeningSign.show({
    started: ready && soundIsOn,
    visible: document.visibilityState === 'visible',
    refused: microphoneRefused !== null,
    microphoneLive,
    microphoneOpen: microphoneStream !== 0,
    speakerOpen: speakerStream !== 0,
  });
}

// A start may hang in a browser (its audio worklet or its microphone never
// coming) or be slow: one that has not brought both within the time below
// is said so, with a way to try again. Trying again replaces a start whose
// request to the browser was never answered (the worklet, the microphone),
// and lets one that was answered go on, its audio asked to resume again.
const kStartTimeoutMs = 2000;
let starting = null; // the start under way: { stage, waiting }
let startTrouble = false; // the notice tells of a start that has not come

function armStartTimer(start) {
  setTimeout(() => {
    if (start !== starting || start.waiting.size === 0) return;
    startTrouble = true;
    retry.hidden = false;
    say(start.waiting.has('sound') ? words.soundNotStarted : words.microphoneNotStarted);
  }, kStartTimeoutMs);
}

function startFromTap() {
  if (starting && starting.waiting.size && (starting.stage === 'resume' || starting.stage === 'live')) {
    if (starting.stage === 'resume' && audio) audio.context.resume().catch(() => {});
    armStartTimer(starting);
    return;
  }
  const start = { stage: 'worklet', waiting: new Set(['sound', 'microphone']) };
  starting = start;
  const current = () => start === starting;
  // When the tap came and each part started, on the page's clock.
  MimlowPage.started = { tap: performance.now() };
  const arrived = (part) => {
    if (!current()) return;
    start.waiting.delete(part);
    MimlowPage.started[part] = performance.now();
    if (start.waiting.size === 0 && startTrouble) {
      startTrouble = false;
      retry.hidden = true;
      say('');
    }
  };
  armStartTimer(start);
  stopSound();
  startSound(start, current, arrived).catch((error) => {
    if (!current()) return;
    start.stage = 'failed';
    retry.hidden = false;
    say(wordsWith('soundFailed', error.message || error));
  });
}

// Ends what an earlier attempt started, so that a new one starts afresh.
function stopSound() {
  if (!audio) return;
  recording.stop();
  microphoneLive = false;
  if (audio.microphone) for (const track of audio.microphone.stream.getTracks()) track.stop();
  audio.context.close().catch(() => {});
  audio = null;
  showListening();
}

async function startSound(start, current, arrived) {
  const context = new AudioContext({ sampleRate: kSpeakerRate, latencyHint: 'interactive' });
  if (testMode) context.addEventListener('statechange', () => MimlowPage.soundStates.push([performance.now(), context.state]));
  await context.audioWorklet.addModule('audio-worklet.js');
  if (!current()) {
    context.close().catch(() => {});
    return;
  }
  const speaker = new AudioWorkletNode(context, 'mimlow-speaker', {
    numberOfInputs: 0,
    numberOfOutputs: 1,
    outputChannelCount: [1],
  });
  if (testMode) {
    // Tests hear what the speaker played inside the page, and what the
    // microphone gave the program.
    const recorder = new AudioWorkletNode(context, 'mimlow-recorder', { numberOfInputs: 1, numberOfOutputs: 0 });
    recorder.port.onmessage = ({ data }) => {
      MimlowPage.heard.push(data.samples);
      MimlowPage.heardFrames.push(data.frame);
      MimlowPage.heardAt.push(heardAtOnPage(context, data.frame));
    };
    speaker.connect(recorder);
  }
  speaker.port.onmessage = ({ data }) => {
    // What the worklet rendered is heard once the engine's latency has
    // passed: the program is told at once, with that latency.
    Module._mimlow_rendered(data.stream, data.played, latencyFrames(context));
  };
  audio = { context, speaker, microphone: null };
  if (speakerStream) openSpeakerNode(speakerStream);
  start.stage = 'resume';
  await context.resume();
  if (!current()) return;
  soundStarted();
  arrived('sound');
  recording.showButtons();
  start.stage = 'microphone';
  try {
    const microphone = await startMicrophone(context, current, () => {
      if (!current()) return;
      microphoneLive = true;
      arrived('microphone');
      showListening();
    });
    if (!microphone) return;
    start.stage = 'live';
    audio.microphone = microphone;
    listeningSign.hear(context, microphone.source);
    runSoundOnlyWhenUsed();
  } catch (error) {
    if (!current()) return;
    microphoneRefused = error && error.name === 'NotAllowedError' ? 'the microphone was refused' : `no microphone: ${error.message || error}`;
    if (ready) Module.ccall('mimlow_microphone_refused', null, ['string'], [microphoneRefused]);
    arrived('microphone');
    // The program has been told: only a new start of the page asks again.
    retryReloads = true;
    retry.hidden = false;
    say(error && error.name === 'NotAllowedError' ? words.microphoneRefused : wordsWith('noMicrophone', error.message || error));
    runSoundOnlyWhenUsed();
  }
}

// The speaker's worklet is in the graph only while a stream is open, so that
// a closed speaker costs the audio thread nothing.
function openSpeakerNode(stream) {
  audio.speaker.port.postMessage({ open: stream });
  audio.speaker.connect(audio.context.destination);
}

function closeSpeakerNode(stream) {
  audio.speaker.port.postMessage({ close: stream });
  audio.speaker.disconnect(audio.context.destination);
}

// Full screen, held sideways where the browser lets a page hold it.
fullScreen.hidden = !document.fullscreenEnabled;
fullScreen.addEventListener('click', () => {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
    return;
  }
  document.documentElement
    .requestFullscreen({ navigationUI: 'hide' })
    .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
    .catch(() => {});
});

startLayer.addEventListener('click', () => {
  startLayer.hidden = true;
  stage.inert = false;
  // The full-screen button joins the others beside the screen.
  controls.prepend(fullScreen);
  controls.hidden = false;
  layOut();
  startFromTap();
});
let retryReloads = false; // trying again starts the page anew
retry.addEventListener('click', () => {
  if (retryReloads) {
    location.reload();
    return;
  }
  retry.hidden = true;
  startFromTap();
});
noticeClose.addEventListener('click', () => {
  notice.hidden = true;
  layOut();
});
// A key press is a gesture too, for those who use the keyboard.
startLayer.addEventListener('keydown', (event) => {
  if (event.key !== 'Enter' && event.key !== ' ') return;
  event.preventDefault();
  event.stopPropagation();
  startLayer.click();
});
// Only for the keyboard: on a touch screen a focus ring round the whole
// screen before the tap would be a frame for nothing.
if (!matchMedia('(pointer: coarse)').matches) startLayer.focus();

// The letterbox goes on with the picture's own edges: above it the
// commonest colour of its top row, below it that of its bottom row, so
// that the screen seems to reach the phone's edges either way it is held.
function letterboxFrom(frame) {
  const { width, height, data } = frame;
  const rowColour = (y) => {
    const counts = new Map();
    let commonest = 0;
    for (let x = 0; x < width; ++x) {
      const at = (y * width + x) * 4;
      const colour = (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
      const count = (counts.get(colour) || 0) + 1;
      counts.set(colour, count);
      if (count > (counts.get(commonest) || 0)) commonest = colour;
    }
    return `#${commonest.toString(16).padStart(6, '0')}`;
  };
  const root = document.documentElement.style;
  root.setProperty('--letterbox-top', rowColour(0));
  root.setProperty('--letterbox-bottom', rowColour(height - 1));
}

const MimlowPage = {
  traceWanted: parameters.has('trace'),
  soundState: () => (audio ? audio.context.state : 'not started'),
  // Test mode only: what the speaker played, in blocks, the context's
  // frame of each block's first sample and when it was heard; the seconds
  // the microphone gave, and when their first samples would be heard if
  // played at once; the times (performance.now()) of the log's lines, of
  // the pictures shown with a sum of some of their bytes, of the page's
  // visibility changes and of its audio context's changes of state.
  heard: [],
  heardFrames: [],
  heardAt: [],
  captured: [],
  capturedAt: [],
  logged: [],
  pictures: [],
  shown: [],
  soundStates: [],
  // How long after the worklets take a sample it is heard, as the
  // engine's clocks tell.
  engineLatency() {
    const { contextTime, performanceTime } = audio.context.getOutputTimestamp();
    return (audio.context.currentTime - contextTime) * 1000 - (performance.now() - performanceTime);
  },
  consoleLines, // test mode only
  // The pixels are the program's, valid only during the call. One picture
  // is kept and refilled, rather than a new one each frame for the garbage
  // collector.
  showFrame(pixels, width, height) {
    if (!shownFrame || shownFrame.width !== width || shownFrame.height !== height) shownFrame = new ImageData(width, height);
    shownFrame.data.set(pixels);
    screenContext.putImageData(shownFrame, 0, 0);
    if (testMode) {
      let sum = 0;
      for (let i = 0; i < pixels.length; i += 1009) sum += pixels[i];
      MimlowPage.pictures.push([performance.now(), sum]);
    }
    if (!MimlowPage.firstFrameAt) {
      letterboxFrom(shownFrame);
      MimlowPage.firstFrameAt = performance.now();
      console.log(`first frame at ${Math.round(MimlowPage.firstFrameAt)} ms`);
      MimlowLoading.frameShown();
    }
  },
  openSpeaker(stream) {
    if (audio && speakerStream) closeSpeakerNode(speakerStream);
    speakerStream = stream;
    if (audio) openSpeakerNode(stream);
    runSoundOnlyWhenUsed();
  },
  writeSpeaker(stream, samples) {
    if (stream !== speakerStream) return;
    if (audio) audio.speaker.port.postMessage({ stream, samples }, [samples.buffer]);
  },
  closeSpeaker(stream) {
    if (stream !== speakerStream) return;
    speakerStream = 0;
    if (audio) closeSpeakerNode(stream);
    runSoundOnlyWhenUsed();
  },
  openMicrophone(stream) {
    microphoneStream = stream;
    if (microphoneRefused) reportMicrophoneLost(microphoneRefused);
    if (audio && audio.microphone) audio.microphone.node.port.postMessage({ reset: true });
    runSoundOnlyWhenUsed();
  },
  closeMicrophone(stream) {
    if (stream === microphoneStream) microphoneStream = 0;
    runSoundOnlyWhenUsed();
  },
  log(line, isError) {
    if (testMode) MimlowPage.logged.push([performance.now(), line]);
    if (isError) console.error(line);
    else console.log(line);
  },
  // The program runs and takes calls: it hears what happened before.
  connected() {
    ready = true;
    if (soundIsOn) Module._mimlow_sound_started(audio ? latencyFrames(audio.context) : 0);
    if (microphoneRefused) Module.ccall('mimlow_microphone_refused', null, ['string'], [microphoneRefused]);
    if (document.visibilityState !== 'visible') Module._mimlow_visible(0);
    showListening();
  },
  ended(status) {
    ready = false;
    showListening();
    say(status === 0 ? words.ended : words.endedWithError);
  },
};

var Module = {
  printErr(text) {
    console.warn(text);
  },
  instantiateWasm: (imports, receive) => MimlowLoading.instantiate(imports, receive, () => cannotRun(words.notLoaded)),
};

// What the program needs of the browser and this browser lacks, in words.
function missingFeatures() {
  const missing = [];
  if (typeof WebAssembly !== 'object') missing.push('WebAssembly');
  if (typeof Worker !== 'function') missing.push('web workers');
  if (typeof AudioWorkletNode !== 'function') missing.push('audio worklets');
  if (crossOriginIsolated && typeof SharedArrayBuffer !== 'function') missing.push('shared memory (SharedArrayBuffer)');
  return missing;
}

// Stops before the program: says why and what to do, with no start layer.
function cannotRun(text) {
  startLayer.hidden = true;
  MimlowLoading.hide();
  say(text);
  console.error(`Mimlow cannot run here: ${text}`);
}

// The program's threads start from its script too: given it whole, they
// need not ask the server for it again once the program has come.
async function loadProgram() {
  MimlowLoading.start();
  let source;
  try {
    const response = await (await mimlowDownloads).script;
    if (!response.ok) throw new Error(`mimlow.js: ${response.status} from the server`);
    source = new Blob([await response.arrayBuffer()], { type: 'text/javascript' });
  } catch (error) {
    console.error(`${error.message || error}`);
    cannotRun(words.notLoaded);
    return;
  }
  Module.mainScriptUrlOrBlob = source;
  const script = document.createElement('script');
  script.src = URL.createObjectURL(source);
  script.onload = () => URL.revokeObjectURL(script.src);
  script.onerror = () => cannotRun(words.notLoaded);
  document.body.appendChild(script);
}

// A server that sends no isolation headers gets them from the service
// worker, which needs one reload to serve the page; more than one would be
// a loop.
const kIsolationReload = 'mimlow-reloaded-for-isolation';
function reloadOnceForIsolation() {
  if (sessionStorage.getItem(kIsolationReload)) return false;
  sessionStorage.setItem(kIsolationReload, '1');
  startLayer.hidden = true;
  location.reload();
  return true;
}

// A new build that the service worker has taken whole replaces this one:
// at once while the visitor has not started, else with a tap on a notice.
function offerNewBuild(registration) {
  const worker = registration.waiting;
  if (!worker) return;
  navigator.serviceWorker.addEventListener('controllerchange', () => location.reload(), { once: true });
  if (!soundIsOn && !startLayer.hidden) {
    startLayer.hidden = true;
    worker.postMessage('take the new build');
    return;
  }
  update.hidden = false;
  update.onclick = () => worker.postMessage('take the new build');
  update.onkeydown = (event) => {
    if (event.key === 'Enter' || event.key === ' ') update.onclick();
  };
}

function watchForNewBuilds(registration) {
  offerNewBuild(registration);
  registration.addEventListener('updatefound', () => {
    const worker = registration.installing;
    worker.addEventListener('statechange', () => {
      if (worker.state === 'installed' && registration.active) offerNewBuild(registration);
    });
  });
}

// Whether the service worker comes to serve the page; not if the site
// could not be taken whole.
function controlled(registration) {
  if (navigator.serviceWorker.controller) return Promise.resolve(true);
  return new Promise((resolve) => {
    navigator.serviceWorker.addEventListener('controllerchange', () => resolve(true), { once: true });
    const worker = registration.installing || registration.waiting;
    if (!worker) return;
    worker.addEventListener('statechange', () => {
      if (worker.state === 'redundant') resolve(false);
    });
  });
}

async function registerServiceWorker() {
  if (!('serviceWorker' in navigator)) return null;
  try {
    return await navigator.serviceWorker.register('service-worker.js');
  } catch (error) {
    console.warn(`no offline copy: ${error.message || error}`);
    return null;
  }
}

async function boot() {
  // Browsers keep audio worklets and the microphone from pages on an
  // insecure address: that, not the browser, would be what lacks them.
  if (!isSecureContext) {
    cannotRun(words.insecure);
    return;
  }
  const missing = missingFeatures();
  if (missing.length) {
    cannotRun(`This browser lacks what Mimlow needs: ${missing.join(', ')}. ` +
      (missing.includes('WebAssembly') ? 'Turn WebAssembly on in its settings, or open' : 'Open') +
      ' the page in a current Firefox, Chrome or Safari.');
    return;
  }
  if (crossOriginIsolated) {
    sessionStorage.removeItem(kIsolationReload);
    loadProgram();
    // The clips, then the offline copy, come after the first frame: until
    // then the program has the network to itself.
    await MimlowLoading.finished;
    MimlowClips.fetchAll();
    await MimlowClips.settled;
    const registration = await registerServiceWorker();
    if (registration) watchForNewBuilds(registration);
    return;
  }
  const registration = await registerServiceWorker();
  if (registration && (await controlled(registration)) && reloadOnceForIsolation()) return;
  cannotRun('The server sends this page without the headers that isolate it ' +
    '(Cross-Origin-Opener-Policy: same-origin, Cross-Origin-Embedder-Policy: require-corp), ' +
    (registration ? 'and this browser did not isolate it all the same. ' : 'and this browser has no service worker here to add them (a private window may have none). ') +
    'Mimlow needs them for its shared memory: serve it with those headers.');
}

boot();
