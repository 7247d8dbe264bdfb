// What can only be done once the whole scene is read: instances placed in
// the world through every level of definitions, planes sized to the
// scene, surfaces that were named but never defined.
#pragma once

#include "scene.h"

// Placements through nested definitions stop at this depth, and in all at
// this many, so that a definition that holds itself cannot run away.
inline constexpr int kMostNesting = 64;
inline constexpr std::size_t kMostPlacements = 10'000'000;

void finish_scene(Scene& scene);

// The centre and radius of a sphere around everything drawn (radius 0 for
// an empty scene).
void scene_extent(const Scene& scene, Vec3& centre, double& radius);
