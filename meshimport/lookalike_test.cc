// Small generated models shaped like real files that once came out wrong:
// a COLLADA material bound to a texture coordinate set the mesh does not
// have, an OBJ with vertex colours written 0..255, two materials whose
// colours print alike, a palette cut of very many colours, and one image
// named several ways.
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "meshimport.h"
#include "palette.h"
#include "surfaces.h"
#include "test_support.h"
#include "textures.h"

namespace meshimport {
namespace {

RunResult run(const std::vector<std::string>& args) {
  return run_capturing(
      [&](std::FILE* out, std::FILE* err) { return run_meshimport(args, out, err); });
}

const std::string kBlueTexel("P6\n1 1\n255\n\x00\x00\xff", 14);

// The texture's coordinates are bound as "CHANNEL2" to set 1, which the
// library numbers 2 while the mesh holds them as its only set, 0.
constexpr const char* kColladaOnOtherChannel = R"(<?xml version="1.0" encoding="UTF-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
 <library_images><image id="img"><init_from>tex.ppm</init_from></image></library_images>
 <library_materials><material id="mat"><instance_effect url="#fx"/></material></library_materials>
 <library_effects><effect id="fx"><profile_COMMON>
  <newparam sid="surf"><surface type="2D"><init_from>img</init_from></surface></newparam>
  <newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
  <technique sid="common"><lambert><diffuse><texture texture="samp" texcoord="CHANNEL2"/>
  </diffuse></lambert></technique>
 </profile_COMMON></effect></library_effects>
 <library_geometries><geometry id="g"><mesh>
  <source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array>
   <technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/>
   <param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common>
  </source>
  <source id="t"><float_array id="ta" count="6">0 0 1 0 0 1</float_array>
   <technique_common><accessor source="#ta" count="3" stride="2"><param name="S" type="float"/>
   <param name="T" type="float"/></accessor></technique_common></source>
  <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
  <triangles count="1" material="m"><input semantic="VERTEX" source="#v" offset="0"/>
   <input semantic="TEXCOORD" source="#t" offset="0" set="1"/><p>0 1 2</p></triangles>
 </mesh></geometry></library_geometries>
 <library_visual_scenes><visual_scene id="s"><node id="n"><instance_geometry url="#g">
  <bind_material><technique_common><instance_material symbol="m" target="#mat">
  <bind_vertex_input semantic="CHANNEL2" input_semantic="TEXCOORD" input_set="1"/>
  </instance_material></technique_common></bind_material></instance_geometry></node>
 </visual_scene></library_visual_scenes>
 <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)";

TEST(LookAlike, ColladaTextureOnAMissingSetUsesTheMeshsOnlySet) {
  ScratchDirectory folder;
  folder.write("tex.ppm", kBlueTexel);
  std::string file = folder.write("m.dae", kColladaOnOtherChannel);
  RunResult result = run({file});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.find("surface poly_surf0 0 0 0  0.000000 0.000000 1.000000  "), 0u)
      << result.out;
  EXPECT_EQ(result.err, "meshimport: " + file +
                            ": texture tex.ppm: texture coordinate set 2 asked for is not in the "
                            "mesh; its only set used\n");
}

TEST(LookAlike, ObjVertexColoursWrittenAsWholeNumbersAreBytes) {
  ScratchDirectory folder;
  std::string bytes = folder.write("b.obj",
                                   "v 0 0 0 188 188 188\nv 1 0 0 188 188 188\n"
                                   "v 0 1 0 188 188 188\nf 1 2 3\n");
  std::string fractions = folder.write("f.obj",
                                       "v 0 0 0 1 0 0\nv 1 0 0 1 0 0\n"
                                       "v 0 1 0 1 0 0\nf 1 2 3\n");
  RunResult as_bytes = run({bytes});
  EXPECT_EQ(as_bytes.out.find("surface poly_surf0 0 0 0  0.737255 0.737255 0.737255  "), 0u)
      << as_bytes.out;
  // Whole numbers no larger than 1 are fractions as OBJ defines them.
  RunResult as_fractions = run({fractions});
  EXPECT_EQ(as_fractions.out.find("surface poly_surf0 0 0 0  1.000000 0.000000 0.000000  "), 0u)
      << as_fractions.out;
}

TEST(LookAlike, ColoursThatPrintAlikeAreOneSurface) {
  ScratchDirectory folder;
  folder.write("m.mtl", "newmtl a\nKd 0.5 0.25 1\nnewmtl b\nKd 0.5000002 0.25 1\n");
  std::string file = folder.write("m.obj",
                                  "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n"
                                  "usemtl b\nf 1 3 2\n");
  RunResult result = run({file});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.find("surface poly_surf0 0 0 0  0.500000 0.250000 1.000000  "), 0u);
  EXPECT_EQ(result.out.find("surface poly_surf1"), std::string::npos) << result.out;
  EXPECT_EQ(key_of({0.5f, 0.25f, 1}), key_of({0.5000002f, 0.25f, 1}));
  EXPECT_FALSE(key_of({0.5f, 0.25f, 1}) == key_of({0.500001f, 0.25f, 1}));
}

// One colour more than the limit: the cut picks its boxes from a heap, so
// that 300,001 colours take a fraction of a second rather than hours.
TEST(LookAlike, PaletteOfVeryManyColoursIsCutToTheLimit) {
  std::vector<Vec3f> colours;
  for (int i = 0; i <= 300000; ++i)
    colours.push_back({float(i % 67) / 66, float(i / 67 % 67) / 66, float(i / 4489) / 66});
  std::vector<std::uint64_t> weights(colours.size(), 1);
  Palette palette = choose_palette(colours, weights, 300000);
  EXPECT_EQ(palette.colours.size(), 300000u);
  ASSERT_EQ(palette.entry.size(), colours.size());
  std::vector<int> used(palette.colours.size(), 0);
  for (std::int32_t entry : palette.entry) ++used[static_cast<std::size_t>(entry)];
  // Every box holds one colour but one, which holds two.
  EXPECT_EQ(std::count(used.begin(), used.end(), 2), 1);
  EXPECT_EQ(std::count(used.begin(), used.end(), 1), 299999);
}

// A file named in several ways is one source, decoded once; it is freed
// when the last mesh that uses it has been coloured.
TEST(LookAlike, OneImageNamedSeveralWaysIsOneSourceFreedAfterItsLastUse) {
  ScratchDirectory folder;
  ::mkdir((folder.path() + "/sub").c_str(), 0755);
  folder.write("own.ppm", kBlueTexel);
  aiScene scene;
  ImageCache cache;
  cache.side = side_files_of(folder.path() + "/m.obj", false);
  cache.max_pixels = 100;
  ImageSource* first = find_image_source(cache, scene, "own.ppm");
  ASSERT_NE(first, nullptr);
  for (const char* name : {"./own.ppm", "OWN.PPM", "sub/../own.ppm", "C:\\art\\own.ppm", "own"})
    EXPECT_EQ(find_image_source(cache, scene, name), first) << name;
  first->uses_left = 2;
  const Image* image = decoded_image(cache, scene, *first);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->rgb, (std::vector<std::uint8_t>{0, 0, 255}));
  done_with(*first);
  EXPECT_EQ(first->image.rgb.size(), 3u);
  done_with(*first);
  EXPECT_EQ(first->image.rgb.size(), 0u);
  EXPECT_TRUE(cache.problems.empty());
}

// Files the library refuses in words about its internals or a wrong cause:
// a line after its own says what is not supported.
TEST(LookAlike, FormsOfFilesNotSupportedAreNamed) {
  const std::string model_xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"millimeter\" "
      "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\"><resources/>"
      "<build/></model>\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* line;
  };
  const Case cases[] = {
      {"part.3mf", model_xml,
       "a bare 3MF model part is not supported (only the whole .3mf zip package is)"},
      {"3dmodel.model", model_xml,
       "a bare 3MF model part is not supported (only the whole .3mf zip package is)"},
      {"packed.amf", std::string("PK\x03\x04\x14\0\0\0\0\0", 10) + std::string(40, '\0'),
       "a zip-compressed AMF file is not supported (unzip it first)"},
      {"old.blend", "BLENDER_v249REND" + std::string(64, '\0'),
       "Blender files older than 2.50 are not supported (this one is 2.49)"},
  };
  for (const Case& c : cases) {
    ScratchDirectory folder;
    std::string file = folder.write(c.name, c.bytes);
    RunResult result = run({file});
    EXPECT_EQ(result.status, 1) << c.name;
    std::string last = "meshimport: " + file + ": " + c.line + "\n";
    ASSERT_GE(result.err.size(), last.size()) << c.name << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - last.size()), last) << result.err;
  }
}

}  // namespace
}  // namespace meshimport
