/*
 * Forwards calls to the MimlowPage object on the browser's main thread. The asynchronous ones
 * return at once, so pixels and sound travel as heap copies that the script frees. Log and
 * TraceWanted block until the main thread has answered.
 */
#include "PageBridge.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace mimlow::web::page {
namespace {

// The page takes a copy of its own and frees this one.
void* CopyForPage(const void* bytes, std::size_t size) {
  // malloc(0) may return null, so one byte is asked for and null can only mean that memory ran
  // out.
  void* copy = std::malloc(size ? size : 1);
  if (copy && size) std::memcpy(copy, bytes, size);
  return copy;
}

}  // namespace

void ShowFrame(const osp::av::Image& frame) {
  if (!frame.IsValid()) return;
  void* pixels = CopyForPage(frame.rgba.data(), frame.rgba.size());
  if (!pixels) return;
  // showFrame gets a view of the heap, four bytes a pixel, and the block is freed as soon as it
  // returns, so it must not keep the view.
  MAIN_THREAD_ASYNC_EM_ASM(
      {
        MimlowPage.showFrame(HEAPU8.subarray($0, $0 + $1 * $2 * 4), $1, $2);
        _free($0);
      },
      pixels, frame.width, frame.height);
}

void OpenSpeaker(int stream) {
  MAIN_THREAD_ASYNC_EM_ASM({ MimlowPage.openSpeaker($0); }, stream);
}

void WriteSpeaker(int stream, std::span<const std::int16_t> samples) {
  if (samples.empty()) return;
  void* copy = CopyForPage(samples.data(), samples.size_bytes());
  if (!copy) return;
  // HEAP16 counts in 16-bit units, so byte address 4096 is index 2048. The new array is a copy, so
  // the block can go before writeSpeaker runs.
  MAIN_THREAD_ASYNC_EM_ASM(
      {
        const samples = new Int16Array(HEAP16.subarray($1 >> 1, ($1 >> 1) + $2));
        _free($1);
        MimlowPage.writeSpeaker($0, samples);
      },
      stream, copy, static_cast<int>(samples.size()));
}

void CloseSpeaker(int stream) {
  MAIN_THREAD_ASYNC_EM_ASM({ MimlowPage.closeSpeaker($0); }, stream);
}

void OpenMicrophone(int stream) {
  MAIN_THREAD_ASYNC_EM_ASM({ MimlowPage.openMicrophone($0); }, stream);
}

void CloseMicrophone(int stream) {
  MAIN_THREAD_ASYNC_EM_ASM({ MimlowPage.closeMicrophone($0); }, stream);
}

void Log(std::string_view line, bool isError) {
  const std::string text(line);
  // The blocking call keeps text alive while the page reads it.
  MAIN_THREAD_EM_ASM({ MimlowPage.log(UTF8ToString($0), $1); }, text.c_str(), isError ? 1 : 0);
}

void Connected() {
  MAIN_THREAD_ASYNC_EM_ASM({ MimlowPage.connected(); });
}

bool TraceWanted() {
  return MAIN_THREAD_EM_ASM_INT({ return MimlowPage.traceWanted ? 1 : 0; }) != 0;
}

void Ended(int status) {
  MAIN_THREAD_ASYNC_EM_ASM({ MimlowPage.ended($0); }, status);
}

}  // namespace mimlow::web::page
