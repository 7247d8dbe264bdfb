// Writes a height list of SIDE x SIDE heights with four decimals, the grid
// size on the first line. Fixed seed.
//   gen_heights [SIDE] > heights.txt

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv) {
  long side = argc > 1 ? std::atol(argv[1]) : 4097;
  std::mt19937 random_bits(7);
  std::uniform_real_distribution<double> noise(-0.5, 0.5);
  std::printf("%ld\n", side);
  for (long y = 0; y < side; ++y)
    for (long x = 0; x < side; ++x)
      std::printf("%.4f\n", 100 * std::sin(x * 0.01) * std::cos(y * 0.013) + noise(random_bits));
  return 0;
}
