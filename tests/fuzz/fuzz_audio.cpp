// An audio file as microphone input: decoded whole to 32 kHz 8-bit mono.
#include <cstdint>
#include <span>
#include <string>

#include "FuzzLimits.h"
#include "av/AudioFileDecoder.h"

namespace {

// A few kilobytes can hold a tracker module that plays for a quarter of an
// hour; rendering all of it takes a second and reaches no more of our code
// than its first seconds do.
constexpr int kMaxSeconds = 10;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mimlow::fuzz::CapFfmpegAllocations();
  std::string error;
  std::string warning;  // asked for, so the header's promise is read too
  auto samples =
      osp::av::DecodeAudioBytesU8Mono(std::span(data, size), 32000, error, kMaxSeconds, &warning);
  if (!samples && error.empty()) __builtin_trap();  // a refusal always says why
  return 0;
}
