/*
 * Completes a read scene. Placer walks instances from the top group down through definitions and
 * records each placement's matrix and source in the target group. Boxes of group geometry are then
 * carried through those placements to find the scene's extent, outlines in definitions are copied
 * to the top group, and planes become squares sized to that extent. Finally, batches of surfaces
 * that have no definition get one note each. finish_scene runs these steps in this order because
 * each later step reads what the earlier ones appended.
 */
#include "finish.h"

#include <cmath>
#include <limits>
#include <set>

#include "shapes.h"

namespace {

struct Placer {
  Scene& scene;
  std::set<std::pair<std::uint32_t, std::uint32_t>> reported;
  std::size_t placed = 0;

  void report(const Instance& instance, const std::string& text) {
    // Only the first note for a given file and line is kept, so a statement reached through many
    // placements is reported once.
    if (reported.insert({instance.where.file, instance.where.line}).second) {
      scene.not_shown.push_back({instance.where, text});
    }
  }

  void place(std::size_t group, const Mat4& world, std::vector<std::size_t>& chain) {
    // Copied: placing may grow nothing here, but keep the loop independent
    // of the vectors it appends to.
    for (std::size_t k = 0; k < scene.groups[group].instances.size(); ++k) {
      const Instance& instance = scene.groups[group].instances[k];
      auto found = scene.group_by_name.find(instance.name);
      if (found == scene.group_by_name.end()) {
        report(instance, "object " + instance.name + ": no definition of that name");
        continue;
      }
      std::size_t target = found->second;
      bool loops = false;
      for (std::size_t g : chain) loops = loops || g == target;
      // `chain` holds the groups being placed, outermost first. If group A holds an instance of A,
      // then the chain is [A] when that instance is met, and the target A is found in it.
      if (loops || chain.size() >= static_cast<std::size_t>(kMostNesting)) {
        report(instance, "object " + instance.name + ": the definition holds itself");
        continue;
      }
      if (placed >= kMostPlacements) {
        report(instance, "object " + instance.name + ": more placements than a page can hold");
        continue;
      }
      ++placed;
      // The world matrix is composed as parent times instance, so nesting multiplies outward in:
      // the top group's identity, then A's instance, then B's.
      Mat4 at = world * instance.matrix;
      Group& into = scene.groups[target];
      into.placements.insert(into.placements.end(), at.m.begin(), at.m.end());
      into.placed_by.push_back(instance.where);
      chain.push_back(target);
      place(target, at, chain);
      chain.pop_back();
    }
  }
};

struct Box {
  Vec3 lo{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
          std::numeric_limits<double>::max()};
  Vec3 hi{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
          -std::numeric_limits<double>::max()};
  // A new box has lo above hi, so it stays empty until a point is added.
  bool empty() const { return lo.x > hi.x; }
  void add(Vec3 p) {
    // Points with an infinite or NaN coordinate are skipped, so they cannot stretch the box.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
  }
};

Box group_box(const Group& group) {
  Box box;
  for (const auto& [name, batch] : group.batches) {
    const auto& p = batch.positions;
    for (std::size_t k = 0; k + 2 < p.size(); k += 3) box.add({p[k], p[k + 1], p[k + 2]});
  }
  for (std::size_t k = 0; k + 2 < group.outline.size(); k += 3) {
    box.add({group.outline[k], group.outline[k + 1], group.outline[k + 2]});
  }
  return box;
}

// Where each group's geometry stands in the world: its own box through
// every placement (the top level as it is).
Box world_box(const Scene& scene) {
  Box world;
  for (std::size_t g = 0; g < scene.groups.size(); ++g) {
    const Group& group = scene.groups[g];
    Box own = group_box(group);
    if (own.empty()) continue;
    // Group 0 is the top level, which is never placed, so its box counts as it stands.
    if (g == 0) {
      world.add(own.lo);
      world.add(own.hi);
      continue;
    }
    // Each placement is 16 numbers. All eight corners of the group's own box are moved through it,
    // so the world box holds the placed box whatever its rotation. A group never placed adds
    // nothing.
    for (std::size_t k = 0; k + 16 <= group.placements.size(); k += 16) {
      Mat4 at;
      for (int i = 0; i < 16; ++i) at.m[i] = group.placements[k + i];
      for (int c = 0; c < 8; ++c) {
        world.add(apply_point(at, {c & 1 ? own.hi.x : own.lo.x, c & 2 ? own.hi.y : own.lo.y,
                                   c & 4 ? own.hi.z : own.lo.z}));
      }
    }
  }
  return world;
}

// Outlines inside definitions, moved to the top level through each
// placement (there are few: one square per unreadable height field).
void place_outlines(Scene& scene) {
  // This starts at 1: the top group's outline is already in world coordinates. Moved points are
  // appended to it as floats.
  for (std::size_t g = 1; g < scene.groups.size(); ++g) {
    const Group& group = scene.groups[g];
    for (std::size_t k = 0; k + 16 <= group.placements.size(); k += 16) {
      Mat4 at;
      for (int i = 0; i < 16; ++i) at.m[i] = group.placements[k + i];
      for (std::size_t p = 0; p + 2 < group.outline.size(); p += 3) {
        Vec3 w = apply_point(at, {group.outline[p], group.outline[p + 1], group.outline[p + 2]});
        scene.groups[0].outline.insert(
            scene.groups[0].outline.end(),
            {static_cast<float>(w.x), static_cast<float>(w.y), static_cast<float>(w.z)});
      }
    }
  }
}

}  // namespace

void scene_extent(const Scene& scene, Vec3& centre, double& radius) {
  Box box = world_box(scene);
  if (box.empty()) {
    centre = {};
    radius = 0;
    return;
  }
  // A box from (0,0,0) to (2,2,1) gives centre (1,1,0.5) and radius 1.5, which is half of the
  // diagonal length 3.
  centre = (box.lo + box.hi) * 0.5;
  radius = length(box.hi - box.lo) * 0.5;
}

void finish_scene(Scene& scene) {
  Placer placer{scene, {}};
  std::vector<std::size_t> chain;
  // Placements must exist before outlines are moved and before the extent is measured, since both
  // read group.placements.
  placer.place(0, Mat4{}, chain);
  place_outlines(scene);

  // A plane is a square about four times the scene across, around the
  // point of the plane nearest the scene's centre.
  Vec3 centre;
  double radius = 0;
  scene_extent(scene, centre, radius);
  // The square's half size is twice the radius, but never less than 10: radius 3 gives 10, radius
  // 20 gives 40.
  double half = std::fmax(2 * radius, 10.0);
  for (Group& group : scene.groups) {
    for (const PendingPlane& plane : group.planes) {
      Vec3 n = normalized(plane.normal);
      if (length(n) == 0) {
        scene.not_shown.push_back({plane.where, "plane whose normal is 0 0 0"});
        continue;
      }
      // This projects the centre onto the plane. With normal (0,0,1), point (0,0,5) and centre
      // (1,2,3), the dot product is -2, so the foot is (1,2,5).
      Vec3 foot = centre - n * dot(centre - plane.point, n);
      Batch& batch = group.batches[plane.surface];
      std::uint64_t first = batch.triangles();
      add_square(batch, plane.matrix, foot, n, half);
      note_run(batch, first, plane.where);
    }
  }

  for (const Group& group : scene.groups) {
    for (const auto& [name, batch] : group.batches) {
      if (scene.surfaces.count(name) != 0 || batch.runs.empty()) continue;
      // The file and line are read from the second and third words of the batch's runs.
      SourceRef where{batch.runs[1], batch.runs[2]};
      bool told = false;
      // A note already starting "surface NAME is not" keeps the same surface from being reported
      // twice, for example once per group.
      for (const Note& note : scene.not_shown)
        told = told || note.text.find("surface " + name + " is not") == 0;
      if (!told) {
        scene.not_shown.push_back(
            {where, "surface " + name + " is not defined (drawn with the default surface)"});
      }
    }
  }
}
