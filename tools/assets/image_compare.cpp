/*
 * Measures how far two pictures differ, and finds the darkest value in a range of columns.
 * compare_images reduces both pictures to cell means, then sums the absolute differences block by
 * block for the overall mean and the worst block.
 */
#include "image_compare.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace mimlow::art {
namespace {

constexpr int kCell = 4;
constexpr int kBlockCells = 4;  // a 16 x 16 pixel block

// Channel means of each cell, row by row.
std::vector<double> cell_means(const Image& image) {
  const int columns = image.width / kCell, rows = image.height / kCell;
  std::vector<double> cells(static_cast<std::size_t>(columns) * rows * 3, 0.0);
  for (int y = 0; y < rows * kCell; ++y) {
    for (int x = 0; x < columns * kCell; ++x) {
      const std::uint8_t* p = image.Pixel(x, y);
      // In a 16 pixel wide image there are 4 columns, so pixel (5, 9) falls in cell 2 * 4 + 1 = 9,
      // whose sums start at index 27.
      double* cell = &cells[(static_cast<std::size_t>(y / kCell) * columns + x / kCell) * 3];
      for (int c = 0; c < 3; ++c) cell[c] += p[c];
    }
  }
  for (double& v : cells) v /= kCell * kCell;
  return cells;
}

}  // namespace

ImageDifference compare_images(const Image& a, const Image& b) {
  constexpr int kBlock = kCell * kBlockCells;
  // Whole blocks guarantee that cell_means leaves out no edge pixels and that the block loops stay
  // inside the arrays. Empty images are refused because the mean would divide by zero.
  if (a.width != b.width || a.height != b.height || a.width == 0 || a.height == 0 || a.width % kBlock != 0 ||
      a.height % kBlock != 0) {
    throw std::invalid_argument("images to compare differ in size or are not whole blocks");
  }
  const std::vector<double> ca = cell_means(a), cb = cell_means(b);
  const int columns = a.width / kCell, rows = a.height / kCell;
  ImageDifference result;
  double total = 0;
  for (int by = 0; by < rows; by += kBlockCells) {
    for (int bx = 0; bx < columns; bx += kBlockCells) {
      double block = 0;
      for (int y = by; y < by + kBlockCells; ++y) {
        for (int x = bx; x < bx + kBlockCells; ++x) {
          const std::size_t i = (static_cast<std::size_t>(y) * columns + x) * 3;
          for (int c = 0; c < 3; ++c) block += std::abs(ca[i + c] - cb[i + c]);
        }
      }
      total += block;
      // A block has 16 cells of 3 channels. If one cell differs by 48 in each channel, the sum is
      // 144 and the block scores 144 / 48 = 3.
      result.worst_block = std::max(result.worst_block, block / (kBlockCells * kBlockCells * 3));
    }
  }
  result.mean = total / (static_cast<double>(columns) * rows * 3);
  return result;
}

// The range is cut to the image, and 255 comes back when no column is left.
int darkest_channel(const Image& image, int x0, int x1) {
  int darkest = 255;
  for (int y = 0; y < image.height; ++y) {
    for (int x = std::max(0, x0); x < std::min(x1, image.width); ++x) {
      const auto* p = image.Pixel(x, y);
      darkest = std::min({darkest, int{p[0]}, int{p[1]}, int{p[2]}});
    }
  }
  return darkest;
}

}  // namespace mimlow::art
