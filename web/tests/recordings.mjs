// Reads the page's recordings back with ffmpeg: their sound, their
// pictures, and where their sounds begin.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';

// The first audio stream of any file ffmpeg reads, as 16-bit mono samples
// at 48000 Hz.
export function soundOf(file) {
  const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-map', '0:a:0', '-f', 's16le', '-ac', '1', '-ar', '48000', '-'], { maxBuffer: 1 << 28 });
  return new Int16Array(raw.buffer, raw.byteOffset, raw.length >> 1);
}

// The frames of a video, small (100 x 60, RGB), each with when it is shown.
export function framesOf(file) {
  const times = execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries', 'frame=best_effort_timestamp_time', '-of', 'csv=p=0', file])
    .toString()
    .split('\n')
    .map((line) => line.replace(/,$/, ''))
    .filter((line) => line !== '')
    .map(Number);
  const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-map', '0:v:0', '-fps_mode', 'passthrough', '-vf', 'scale=100:60', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], { maxBuffer: 1 << 28 });
  const size = 100 * 60 * 3;
  assert.equal(raw.length, times.length * size, `${file}: ${times.length} frame times, ${raw.length / size} frames`);
  return times.map((t, i) => ({ t, pixels: raw.subarray(i * size, (i + 1) * size) }));
}

// The streams of a file: [{ codec_type, width, height }].
export function streamsOf(file) {
  return JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_type,width,height', '-of', 'json', file])).streams;
}

// The frame on show at `t`.
export const frameAt = (frames, t) => frames.filter((f) => f.t <= t + 1e-6).at(-1) ?? frames[0];

// The mean difference per colour channel, 0 to 255, of two pictures.
export const pictureDifference = (a, b) => a.reduce((sum, v, i) => sum + Math.abs(v - b[i]), 0) / a.length;

// Where, in seconds, each sound begins that follows half a second of silence.
export function soundOnsets(samples, threshold = 1000) {
  const onsets = [];
  let quietSince = 0;
  for (let i = 0; i < samples.length; ++i) {
    if (Math.abs(samples[i]) < threshold) continue;
    if (i - quietSince >= 24000 || onsets.length === 0) onsets.push(i / 48000);
    quietSince = i;
  }
  return onsets;
}
