// Pseudo-random numbers from one generator per application run.
#pragma once

namespace Osp::Base::Utility {

class Math {
 public:
  static void Srand(unsigned int seed);
  // A pseudo-random value from 0 to 2147483647.
  static int Rand();
};

}  // namespace Osp::Base::Utility
