// Bounds on the work one fuzz input may cause inside FFmpeg.
#pragma once

namespace mimlow::fuzz {

// Caps any single FFmpeg allocation at 64 MiB. Container headers hold counts
// that FFmpeg sizes tables by before reading them, so a few kilobytes can ask
// for a gigabyte; under AddressSanitizer mapping and poisoning that costs a
// tenth of a second, and the cap turns it into the allocation failure that
// the layer already reports. Safe to call more than once.
void CapFfmpegAllocations();

}  // namespace mimlow::fuzz
