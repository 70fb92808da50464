// Clip opening and decoding as the player does it: open from bytes, take the
// first items and, when the clip ends within them, loop it: go back to the
// start and take a few more.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLimits.h"
#include "av/ClipDecoder.h"

namespace {

// Enough to pass the first picture and reach the sound; a whole clip would
// spend the time in the (uninstrumented) codecs rather than in our code.
constexpr int kItemsFirstRound = 12;
constexpr int kItemsAfterRewind = 4;

// True when the clip ended within `items`.
bool Drain(osp::av::ClipDecoder& decoder, int items) {
  osp::av::ClipItem item;
  for (int i = 0; i < items; ++i) {
    std::string error;
    switch (decoder.Next(item, error)) {
      case osp::av::ClipDecoder::Status::Ok:
        break;
      case osp::av::ClipDecoder::Status::End:
        return true;
      case osp::av::ClipDecoder::Status::Error:
        if (error.empty()) __builtin_trap();  // a failure always says why
        return false;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mimlow::fuzz::CapFfmpegAllocations();
  osp::av::ClipDecoder decoder;
  std::string error;
  if (!decoder.OpenBytes(std::vector<std::uint8_t>(data, data + size), error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (Drain(decoder, kItemsFirstRound) && decoder.Rewind(error)) Drain(decoder, kItemsAfterRewind);
  return 0;
}
