// Only the library's read of a mesh file, with the flags meshimport uses:
// its peak memory is the scene's, the baseline for meshimport's.
//   assimp_read FILE

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(argv[1], aiProcess_ValidateDataStructure);
  if (scene == nullptr) {
    std::fprintf(stderr, "assimp_read: %s\n", importer.GetErrorString());
    return 1;
  }
  return 0;
}
