// Bounds on the work one fuzz input may cause inside FFmpeg.
#pragma once

namespace mimlow::fuzz {

// Caps any single FFmpeg allocation at 8 MiB. Container headers hold counts
// that FFmpeg sizes tables by before reading them, and picture headers claim
// sizes whose frame buffers are zeroed before decoding, so a few kilobytes can
// ask for a gigabyte; under AddressSanitizer mapping and clearing that costs
// far more than the input's own work. 8 MiB holds every decoder's state and
// pictures of several megapixels; beyond it the input meets the allocation
// failure that the layer already reports. Safe to call more than once.
void CapFfmpegAllocations();

}  // namespace mimlow::fuzz
