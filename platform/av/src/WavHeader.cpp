#include "WavHeader.h"

#include <string_view>

namespace osp::av {

namespace {

std::uint64_t Little(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

bool Is(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view id) {
  return bytes.size() >= at + 4 && std::string_view(reinterpret_cast<const char*>(bytes.data() + at), 4) == id;
}

}  // namespace

std::optional<WavData> DeclaredWavData(std::span<const std::uint8_t> head) {
  const bool rf64 = Is(head, 0, "RF64");
  if (!(Is(head, 0, "RIFF") || rf64) || !Is(head, 8, "WAVE")) return std::nullopt;
  std::optional<std::uint64_t> largeSize;  // RF64 keeps the size in its ds64 chunk
  for (std::size_t at = 12; at + 8 <= head.size();) {
    const std::uint64_t size = Little(head, at + 4, 4);
    if (Is(head, at, "ds64") && at + 8 + 16 <= head.size()) largeSize = Little(head, at + 8 + 8, 8);
    if (Is(head, at, "data")) {
      const std::uint64_t promised = rf64 && size == 0xFFFFFFFF && largeSize ? *largeSize : size;
      if (promised == 0 || (!rf64 && promised == 0xFFFFFFFF)) return std::nullopt;
      return WavData{at + 8, promised};
    }
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace osp::av
