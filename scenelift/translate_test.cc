// Whole statements through scanner, grammar and actions, compared byte for
// byte with the current syntax (after the two header lines).

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "number_format.h"
#include "scenelift_test_support.h"

namespace {

// One scene text and the exact bytes `translate` must give for it; the carried-number test also
// uses it as a pattern pair, with $ and ~ standing for number texts.
struct Case {
  const char* input;
  const char* output;
};

// Each case is translated on its own, so one case's state cannot leak into the next. EXPECT rather
// than ASSERT keeps the loop going, so every mismatching input is reported, each with its input.
void expect_translations(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(translate(c.input), c.output) << "input: " << c.input;
}

// Numbers come out with six significant digits and a three-digit exponent when needed: 1234567
// gives 1.23457e+006. A rotation's angle is negated, so 90 becomes -90. adaptive n becomes samples
// n+1, as 2 gives 3, 0 gives 1 and -1 gives 0.
TEST(Translate, ViewAndRenderingOptions) {
  expect_translations({
      {"eyep 0 -10 0", "eyep 0 -10 0 \n"},
      {"eyep 0 0 10 rotate 0 0 1 90 translate 1 0 0",
       "eyep 0 0 10 rotate 0 0 1 -90 \ntranslate 1 0 0 \n\n"},
      {"lookp 0.1234567 0 0", "lookp 0.123457 0 0 \n"},
      {"up 0 0 1", "up 0 0 1 \n"},
      {"fov 45", "fov 45 \n"},
      {"fov 45 30", "fov 45 30 \n"},
      {"samples 5", "samples 5 \n"},
      {"samples 1234567", "samples 1.23457e+006 \n"},
      {"adaptive 2", "samples 3 \n"},
      {"adaptive 0", "samples 1 \n"},
      {"adaptive -1", "samples 0 \n"},
      {"adaptive 2147483647", "samples -2.14748e+009 \n"},
      {"contrast 0.1 0.1 0.1", "contrast 0.1 0.1 0.1 \n"},
      {"cutoff 0.002", "cutoff 0.002 \n"},
      {"jittered", "jittered \n"},
      {"screen 512 384", "screen 512 384 \n"},
      {"resolution 512 384", "resolution 512 384 \n"},
      {"aperture 2.50", "aperture 2.5 \n"},
      {"focaldist 12", "focaldist 12 \n"},
      {"maxdepth 10", "maxdepth 10 \n"},
      {"background 0.2 0.3 0.5", "background 0.2 0.3 0.5 \n"},
      {"outfile pic.raw", "outfile pic.raw \n"},
  });
}

// A statement whose reduction waits for the next token gets a following
// comment before its line end; any other gets it after.
TEST(Translate, CommentsAfterWaitingAndCompleteStatements) {
  // "fov 45" may still take a second number, so its reduction waits for the next token. The
  // comment, copied out before that token, lands before the line end. "fov 45 30" is complete at
  // once, so the comment follows the newline. Inside a statement, a comment lands after whatever
  // was written by then: for "cylinder" only the keyword.
  expect_translations({
      {"fov 45 /* c */ eyep 0 0 1", "fov 45 /* c */\n\neyep 0 0 1 \n"},
      {"fov 45 30 /* c */ eyep 0 0 1", "fov 45 30 \n/* c */\neyep 0 0 1 \n"},
      {"lookp 0 0 1 /* c */ eyep 0 0 1", "lookp 0 0 1 \n/* c */\neyep 0 0 1 \n"},
      {"eyep 0 0 10 /* c */ lookp 0 0 0", "eyep 0 0 10 /* c */\n\nlookp 0 0 0 \n"},
      {"light 1 /* c */ point 0 0 10", "light 1 /* c */\n\npoint 0 0 10 \n"},
      {"light 1 1 1 /* c */ point 0 0 10", "light 1 1 1 \n/* c */\npoint 0 0 10 \n"},
      {"surface red 0 0 0 1 0 0 0 0 0 0 0 0 0 /* c */ sphere red 1 0 0 0",
       "surface red /* c */\n\tdiffuse 1 0 0 \nsphere red 1 0 0 0 \n"},
      {"surface red 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 /* c */",
       "surface red \tdiffuse 1 0 0 \n/* c */\n"},
      {"cylinder s 0 0 0 0 0 2 /* r */ 1",
       "cylinder /* r */\ns 1 0 0 0 0 0 2 \n#ifdef ENDCAPS\ndisc s 1 0 0 0 0 0 -2 \ndisc s 1 0 0 2 "
       "0 0 2 \n#endif\n"},
      {"sphere /* r */ s 1 0 0 0", "sphere /* r */\ns 1 0 0 0 \n"},
      {"triangle s 0 0 0 1 0 0 0 1 0 /* c */ sphere s 1 0 0 0",
       "triangle s 0 0 0 1 0 0 0 1 0 /* c */\n\nsphere s 1 0 0 0 \n"},
      {"poly s 0 0 0 1 0 0 /* c */ sphere s 1 0 0 0",
       "poly s 0 0 0 \n1 0 0 \n/* c */\n\nsphere s 1 0 0 0 \n"},
  });
}

// A 9-number transform may still take three more, so its comment comes right after the keyword and
// before the matrix. The matrix is written transposed: 1 2 3 4 5 6 7 8 9 becomes 1 4 7 2 5 8 3 6
// 9. A 12-number transform is complete, so its comment follows the line end.
TEST(Translate, CommentsInsideTexturesAndTransforms) {
  expect_translations({
      {"sphere s 1 0 0 0 texture wood /* c */ sphere t 1 0 0 0",
       "sphere s 1 0 0 0 \ntexture wood \n/* c */\n\nsphere t 1 0 0 0 \n"},
      {"sphere s 1 0 0 0 transform 1 2 3 4 5 6 7 8 9 /* c */ sphere t 1 0 0 0",
       "sphere s 1 0 0 0 \ntransform /* c */\n1 4 7 2 5 8 3 6 9 \nsphere t 1 0 0 0 \n"},
      {"sphere s 1 0 0 0 transform 1 2 3 4 5 6 7 8 9 10 11 12 /* c */ sphere t 1 0 0 0",
       "sphere s 1 0 0 0 \ntransform 1 4 7 2 5 8 3 6 9 10 11 12 \n/* c */\nsphere t 1 0 0 0 \n"},
      {"sphere s 1 0 0 0 texture marble /* c */ scale 2 2 2",
       "sphere s 1 0 0 0 \ntexture marble /* c */\n\nscale 2 2 2 \n\n"},
      {"sphere s 1 0 0 0 texture marble veins /* c */",
       "sphere s 1 0 0 0 \ntexture marble veins \n/* c */\n\n"},
      {"sphere s 1 0 0 0 texture fbm 1 2 3 4 5 6 /* c */",
       "sphere s 1 0 0 0 \ntexture fbm 1 2 3 4 5 6 /* c */\n\n\n"},
      {"sphere s 1 0 0 0 rotate 0 0 1 /* a */ 90",
       "sphere s 1 0 0 0 \nrotate 0 0 1 /* a */\n-90 \n"},
  });
}

// The extended light's last number moves to the front: "0 0 10 2" becomes "2 0 0 10". fog's first
// number is the density. It is written after the colour, three times over.
TEST(Translate, LightsSurfacesAndAtmosphere) {
  expect_translations({
      {"light 1 point 0 0 10", "light 1 \npoint 0 0 10 \n"},
      {"light 1 0.5 0.5 directional 0 0 -1", "light 1 0.5 0.5 \ndirectional 0 0 -1 \n"},
      {"light 0.8 extended 0 0 10 2", "light 0.8 \nextended 2 0 0 10 \n"},
      {"fog 0.05 0.8 0.8 0.9", "atmosphere fog 0.8 0.8 0.9 0.05 0.05 0.05 \n"},
      {"mist 1 1 1 0.4 0.4 0.4 0 2", "atmosphere mist 1 1 1 0.4 0.4 0.4 0 2 \n"},
  });
}

// Which surface properties are written: a zero property is left out, and
// with it the value that only goes with it.
TEST(Translate, SurfaceZeroRules) {
  // The 13 numbers are ambient, diffuse and specular triples, then specpow, reflect, transp and
  // index; two optional numbers add translu and its power. Each triple is tested as a whole, so 0
  // 0 0.5 is still written. "dull" loses specpow 40 because its specular is zero, and loses index
  // 1.3 because transp is zero. -0.0 counts as zero. An all-zero surface writes no newline, so the
  // next statement follows on the same line.
  expect_translations({
      {"surface red 0.1 0 0 0.8 0 0 0 0 0 0 0 0 0",
       "surface red \tambient 0.1 0 0 \n\tdiffuse 0.8 0 0 \n"},
      {"surface glass 0 0 0 0 0 0 1 1 1 20 0.2 0.9 1.5",
       "surface glass \tspecular 1 1 1 \n\tspecpow 20 \n\treflect 0.2 \n\ttransp 0.9 index 1.5 \n"},
      {"surface shiny 0 0 0 0 0 0 1 1 1 0 0 0 0", "surface shiny \tspecular 1 1 1 \n"},
      {"surface dull 0 0 0 0.5 0.5 0.5 0 0 0 40 0 0 1.3", "surface dull \tdiffuse 0.5 0.5 0.5 \n"},
      {"surface wax 0 0 0 0.7 0.7 0.7 0 0 0 0 0 0 0 0.4 30",
       "surface wax \tdiffuse 0.7 0.7 0.7 \n\ttranslu 0.4 1 1 1 30 \n"},
      {"surface wax 0 0 0 0.7 0.7 0.7 0 0 0 0 0 0 0 0 30", "surface wax \tdiffuse 0.7 0.7 0.7 \n"},
      {"surface neg -0.0 0 0 0 -0.0 0 0 0 -0.0 5 -0.0 -0.0 2 -0.0 3", "surface neg "},
      {"surface one 0 0 0.5 0 0 0 0 0 0 0 0 0 0", "surface one \tambient 0 0 0.5 \n"},
      {"surface s 1 1 1 0 0 0 0 0 0 0 0 0 0", "surface s \tambient 1 1 1 \n"},
      {"surface black 0 0 0 0 0 0 0 0 0 0 0 0 0 sphere black 1 0 0 0",
       "surface black sphere black 1 0 0 0 \n"},
  });
}

// A box's centre and half-sizes become its corners, centre minus and centre plus each size. For
// example, 1 2 3 with 0.5 gives 0.5 1.5 2.5 and 1.5 2.5 3.5. A negative size is not reordered. The
// cylinder's radius moves first, and each end disc's normal points away from the other end. A
// zero-length axis therefore gives normals of 0 0 0. The cone's radii move before their points, a
// plane's point before its normal, and superq becomes a comment.
TEST(Translate, Primitives) {
  expect_translations({
      {"box s 1 2 3 0.5 0.5 0.5", "box s 0.5 1.5 2.5 1.5 2.5 3.5 \n"},
      {"box s 0 0 0 -1 1 1", "box s 1 -1 -1 -1 1 1 \n"},
      {"box s 0 0 0 1 1 1", "box s -1 -1 -1 1 1 1 \n"},
      {"cylinder s 0 0 0 0 0 2 1",
       "cylinder s 1 0 0 0 0 0 2 \n#ifdef ENDCAPS\ndisc s 1 0 0 0 0 0 -2 \ndisc s 1 0 0 2 0 0 2 "
       "\n#endif\n"},
      {"cylinder s 1 1 1 1 1 1 2",
       "cylinder s 2 1 1 1 1 1 1 \n#ifdef ENDCAPS\ndisc s 2 1 1 1 0 0 0 \ndisc s 2 1 1 1 0 0 0 "
       "\n#endif\n"},
      {"cone s 0 0 0 0 0 1 1 0.5", "cone s 1 0 0 0 0.5 0 0 1 \n"},
      {"plane s 0 0 1 0 0 0", "plane s 0 0 0 0 0 1 \n"},
      {"sphere s 1 0 0 0", "sphere s 1 0 0 0 \n"},
      {"sphere s 0.1234567 -2 3.5 1e7", "sphere s 0.123457 -2 3.5 1e+007 \n"},
      {"poly s 0 0 0 1 0 0 0 1 0", "poly s 0 0 0 \n1 0 0 \n0 1 0 \n\n"},
      {"poly s sphere s 1 0 0 0", "poly s \nsphere s 1 0 0 0 \n"},
      {"superq s 1 1 1 1 1 1 1 translate 1 0 0",
       "/* superq s 1 1 1 1 1 1 1 */\ntranslate 1 0 0 \n"},
      {"heightfield s hills.hf", "heightfield s hills.hf \n"},
      {"triangle s 1 2 3 4 5 6 7 8 9", "triangle s 1 2 3 4 5 6 7 8 9 \n"},
      {"triangle s 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18",
       "triangle s 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 \n"},
  });
}

// A number a statement carries to its action keeps the text made when it was
// read (or, for an integer, when it was carried); the text must be what
// formatting its double gives, also negated (a rotation's angle) and in every
// kind of statement that carries numbers.
TEST(Translate, CarriedNumbersAreWrittenAsTheirDoubles) {
  // Signed zeros, int limits, values past the double range (1e999, 1e-400), six-digit rounding
  // ties such as 1234565, and values just below a rounding boundary.
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "0.0",
                                    "-0.0",
                                    "+.0",
                                    "1",
                                    "-1",
                                    "2147483647",
                                    "-2147483648",
                                    "4294967296.",
                                    "999999",
                                    "1000000",
                                    "-999999.5",
                                    "999999.4999",
                                    "0.000012345649999",
                                    "0.0000123456500",
                                    "1e999",
                                    "-1e999",
                                    "1e-400",
                                    "-1e-400",
                                    "1.5e300",
                                    "123456789012345678901.",
                                    "1e22",
                                    "1e23",
                                    "0.1",
                                    "-0.00001",
                                    "0.000001",
                                    "1E5",
                                    "12.5e-3",
                                    ".5",
                                    "-.25e+2",
                                    "2.",
                                    "1234565",
                                    "0.1234565",
                                    "1.00000049999999999",
                                    "99999950000.",
                                    "0.9999995"};
  // A fixed seed makes the 3000 random number texts the same on every run.
  std::mt19937 random(25);
  for (int i = 0; i < 3000; ++i) {
    std::string t = random() % 2 ? "-" : "";
    // A mantissa of 1 to 17 digits. point runs from -1 to digits: -1 puts no point inside, 0 puts
    // it first (".123"), and digits puts it after the last digit.
    int digits = 1 + static_cast<int>(random() % 17);
    int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: none
    for (int d = 0; d < digits; ++d) {
      if (d == point) t += '.';
      t += static_cast<char>('0' + random() % 10);
    }
    // The loop never reaches d == digits, so a trailing point is appended here ("123."). A long
    // digit run with no point gets one too, so it is read as a non-integer.
    if (point == digits || (point < 0 && digits > 9)) t += '.';  // not an integer that wraps
    if (random() % 3 == 0) {
      // A third of the texts get an exponent from -30 to 30.
      t += 'e';
      t += std::to_string(static_cast<int>(random() % 61) - 30);
    }
    texts.push_back(t);
  }
  // The expected text of a double: format_number's return is used as the length. The space is
  // added because every written number is followed by one.
  auto text_of = [](double x) {
    char text[kNumberTextSize];
    return std::string(text, format_number(x, text)).append(" ");
  };
  // Each statement with $ for the number read, and its translation with $
  // for the number's text and ~ for its negation's.
  const Case statements[] = {
      {"fog $ $ 1 $", "atmosphere fog $1 $$$$\n"},
      {"eyep 0 0 1 rotate 0 0 1 $", "eyep 0 0 1 rotate 0 0 1 ~\n\n"},
      {"cone s $ 0 0 1 1 1 $ 2", "cone s $$0 0 2 1 1 1 \n"},
      {"eyep 0 0 1 transform 1 2 3 4 5 6 7 8 $ 9 9 $",
       "eyep 0 0 1 transform 1 4 7 2 5 8 3 6 $9 9 $\n\n"},
  };
  // Expands a pattern: with x = 0.5, "fog $ $ 1 $" becomes "fog 0.5 0.5 1 0.5". Its translation
  // "atmosphere fog $1 $$$$" becomes "atmosphere fog 0.5 1 0.5 0.5 0.5 0.5 \n", since each $ text
  // carries its own space.
  auto fill_in = [](const char* pattern, const std::string& number, const std::string& negated) {
    std::string filled;
    for (const char* c = pattern; *c != '\0'; ++c) {
      if (*c == '$') {
        filled.append(number);
      } else if (*c == '~') {
        filled.append(negated);
      } else {
        filled.push_back(*c);
      }
    }
    return filled;
  };
  // All statements for all texts form one scene, so a single translate call carries every number
  // through each statement kind.
  std::string scene, expected;
  for (const std::string& x : texts) {
    // strtod gives the double the expected text is formatted from. Text beyond the double range
    // gives infinity, and text below it gives zero.
    double value = std::strtod(x.c_str(), nullptr);
    for (const Case& c : statements) {
      // No input pattern holds ~, so the number's own text fills both slots.
      scene.append(fill_in(c.input, x, x)).append("\n");
      expected.append(fill_in(c.output, text_of(value), text_of(-value)));
    }
  }
  EXPECT_EQ(translate(scene), expected);
}

// A texture clause is closed with an extra blank line. A zero angle is negated to plain 0, not -0.
TEST(Translate, TexturesAndTransforms) {
  expect_translations({
      {"sphere s 1 0 0 0 rotate 0 0 1 90", "sphere s 1 0 0 0 \nrotate 0 0 1 -90 \n"},
      {"sphere s 1 0 0 0 rotate 1 0 0 -45", "sphere s 1 0 0 0 \nrotate 1 0 0 45 \n"},
      {"sphere s 1 0 0 0 rotate 0 1 0 0", "sphere s 1 0 0 0 \nrotate 0 1 0 0 \n"},
      {"sphere s 1 0 0 0 transform 1 2 3 4 5 6 7 8 9",
       "sphere s 1 0 0 0 \ntransform 1 4 7 2 5 8 3 6 9 \n"},
      {"sphere s 1 0 0 0 transform 1 2 3 4 5 6 7 8 9 10 11 12",
       "sphere s 1 0 0 0 \ntransform 1 4 7 2 5 8 3 6 9 10 11 12 \n"},
      {"sphere s 1 0 0 0 translate 1 2 3 scale 2 2 2",
       "sphere s 1 0 0 0 \ntranslate 1 2 3 \nscale 2 2 2 \n"},
      {"sphere s 1 0 0 0 scale 1.23456789 1 1", "sphere s 1 0 0 0 \nscale 1.23457 1 1 \n"},
      {"sphere s 1 0 0 0 texture checker red", "sphere s 1 0 0 0 \ntexture checker red \n\n"},
      {"sphere s 1 0 0 0 texture blotch 0.5 red", "sphere s 1 0 0 0 \ntexture blotch 0.5 red \n\n"},
      {"sphere s 1 0 0 0 texture bump 0.2", "sphere s 1 0 0 0 \ntexture bump 0.2 \n\n"},
      {"sphere s 1 0 0 0 texture marble scale 2 2 2",
       "sphere s 1 0 0 0 \ntexture marble \nscale 2 2 2 \n\n"},
      {"sphere s 1 0 0 0 texture marble veins", "sphere s 1 0 0 0 \ntexture marble veins \n\n"},
      {"sphere s 1 0 0 0 texture fbm 1 0.5 2 0.5 6 1.5",
       "sphere s 1 0 0 0 \ntexture fbm 1 0.5 2 0.5 6 1.5 \n\n"},
      {"sphere s 1 0 0 0 texture fbm 1 0.5 2 0.5 6 1.5 veins",
       "sphere s 1 0 0 0 \ntexture fbm 1 0.5 2 0.5 6 1.5 veins \n\n"},
      {"sphere s 1 0 0 0 texture fbmbump 1 0.5 2 0.5 6",
       "sphere s 1 0 0 0 \ntexture fbmbump 1 0.5 2 0.5 6 \n\n"},
      {"sphere s 1 0 0 0 texture gloss 0.5", "sphere s 1 0 0 0 \ntexture gloss 0.5 \n\n"},
      {"sphere s 1 0 0 0 texture wood translate 1 0 0",
       "sphere s 1 0 0 0 \ntexture wood \ntranslate 1 0 0 \n\n"},
      {"sphere s 1 0 0 0 texture wood rotate 0 0 1 90 transform 1 2 3 4 5 6 7 8 9",
       "sphere s 1 0 0 0 \ntexture wood \nrotate 0 0 1 -90 \ntransform 1 4 7 2 5 8 3 6 9 \n\n"},
      {"sphere s 1 0 0 0 translate 1 0 0 texture wood",
       "sphere s 1 0 0 0 \ntranslate 1 0 0 \ntexture wood \n\n"},
      {"sphere s 1 0 0 0 texture wood texture gloss 0.5",
       "sphere s 1 0 0 0 \ntexture wood \n\ntexture gloss 0.5 \n\n"},
  });
}

// A definition is written as "name d" with "list" or the last grid/list that follows inside it:
// "grid 2 3 4 list" gives list, and "list grid 2 3 4" gives grid. Since that header depends on
// later tokens, the definition's body is held until "defend". A bare grid at the top level writes
// only a newline.
TEST(Translate, DefinitionsInstancesListsAndGrids) {
  expect_translations({
      {"define d defend", "name d list\nend\n"},
      {"define d grid 2 2 2 defend", "name d grid 2 2 2\n\nend\n"},
      {"define d grid 2 3 4 list defend", "name d list\n\n\nend\n"},
      {"define d list grid 2 3 4 defend", "name d grid 2 3 4\n\n\nend\n"},
      {"define a define b grid 1 2 3 defend list defend",
       "name a list\nname b grid 1 2 3\n\nend\n\nend\n"},
      {"define a grid 1 1 1 define b defend define c grid 3 3 3 defend list defend",
       "name a list\n\nname b list\nend\nname c grid 3 3 3\n\nend\n\nend\n"},
      {"define d sphere s 1 0 0 0 defend texture wood",
       "name d list\nsphere s 1 0 0 0 \nend\ntexture wood \n\n"},
      {"define a define b defend texture wood defend texture gloss 1",
       "name a list\nname b list\nend\ntexture wood \n\nend\ntexture gloss 1 \n\n"},
      {"sphere s 1 0 0 0 list", "sphere s 1 0 0 0 \n\n"},
      {"grid 3 3 3", "\n"},
      {"object foo", "object foo \n\n"},
      {"object foo translate 1 2 3", "object foo translate 1 2 3 \n\n\n"},
      {"object foo texture wood", "object foo \ntexture wood \n\n\n"},
      {"define d /* c */ sphere s 1 0 0 0 defend",
       "name d list\n/* c */\nsphere s 1 0 0 0 \nend\n"},
      {"define d defend /* c */", "name d list\nend\n/* c */\n"},
      {"object foo /* c */ sphere s 1 0 0 0", "object foo /* c */\n\n\nsphere s 1 0 0 0 \n"},
      {"define d surface s 0 0 0 1 1 1 0 0 0 0 0 0 0 defend",
       "name d list\nsurface s \tdiffuse 1 1 1 \nend\n"},
  });
}

// row's "grid 4 1 1" comes after its first object, yet the header line already names the grid.
TEST(Translate, WorkedDefinitionExample) {
  const char* input =
      "define cell\nsphere s 0.5 0 0 0\ndefend\ndefine row\nobject cell translate 1 0 0\n"
      "grid 4 1 1\ndefine dot\nsphere s 0.1 0 0 0\ndefend\ndefend\nobject row\n";
  const char* output =
      "name cell list\nsphere s 0.5 0 0 0 \nend\nname row grid 4 1 1\nobject cell translate 1 0 0 "
      "\n"
      "\n\n\nname dot list\nsphere s 0.1 0 0 0 \nend\nend\nobject row \n\n";
  EXPECT_EQ(translate(input), output);
}

// Empty input writes nothing, and blank space alone writes nothing. A preprocessor line or line
// marker gets a newline before it. "endfile" is dropped, tabs are kept, carriage returns are
// removed, and a trailing \x1a byte adds nothing.
TEST(Translate, ScenesAndPreprocessorLines) {
  expect_translations({
      {"", ""},
      {"  \n\n /* only */ \n", "/* only */\n"},
      {"#define ENDCAPS\nsphere s 1 0 0 0", "\n#define ENDCAPS\nsphere s 1 0 0 0 \n"},
      {"sphere s 1 0 0 0\n# 7 \"a.old\"\nsphere t 1 0 0 0\n",
       "sphere s 1 0 0 0 \n\n# 7 \"a.old\"\nsphere t 1 0 0 0 \n"},
      {"endfile sphere s 1 0 0 0", "sphere s 1 0 0 0 \n"},
      {"\tsphere\ts 1 0 0 0", "\tsphere \ts 1 0 0 0 \n"},
      {"sphere s 1 0 0 0\r\nsphere t 1 0 0 0\r\n", "sphere s 1 0 0 0 \nsphere t 1 0 0 0 \n"},
      {"sphere s 1 0 0 0\x1a", "sphere s 1 0 0 0 \n"},
  });
}

// output is what follows the header lines on standard output, message the whole of standard error,
// and status the exit status.
struct ErrorCase {
  const char* input;
  const char* output;  // after the header lines
  const char* message;
  int status;
};

// run_on_text runs the whole program, so the header lines are part of the compared output here.
void expect_errors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    RunResult r = run_on_text(c.input);
    EXPECT_EQ(r.out, std::string(kHeaderLines) + c.output) << c.input;
    EXPECT_EQ(r.err, c.message) << c.input;
    EXPECT_EQ(r.status, c.status) << c.input;
  }
}

// Output written before the error stays: "samples 5.0" keeps "samples " because the keyword is out
// before the non-integer is refused. Everything inside an open definition is lost. A marker
// without a quoted name changes only the line. Non-ASCII bytes are a parse error in a statement
// but are copied as they are inside a comment.
TEST(Translate, SyntaxErrorsStopTheTranslation) {
  expect_errors({
      {"fov 45 ,", "fov 45 \n", "scenelift: stdin, line 1: parse error \n", 1},
      {"samples 5.0", "samples ", "scenelift: stdin, line 1: parse error \n", 1},
      {"define d lookp 0 0 1 defend", "", "scenelift: stdin, line 1: parse error \n", 1},
      {"define d light 1 point 0 0 1 defend", "", "scenelift: stdin, line 1: parse error \n", 1},
      {"define d endfile defend", "", "scenelift: stdin, line 1: parse error \n", 1},
      {"define d\n# 3 \"x\"\ndefend", "", "scenelift: stdin, line 2: parse error \n", 1},
      {"sphere s 1 0 0 0 define d sphere s 1 0 0 0", "sphere s 1 0 0 0 \n",
       "scenelift: stdin, line 1: parse error \n", 1},
      {"# 7 \"a.old\"\nfov ,", "\n# 7 \"a.old\"\nfov ", "scenelift: a.old, line 7: parse error \n",
       1},
      {"# 12 foo\nfov ,", "\n# 12 foo\nfov ", "scenelift: stdin, line 12: parse error \n", 1},
      {"sphere s 1 0 0 0 # 1 \"x\"", "sphere s 1 0 0 0 \n",
       "scenelift: stdin, line 1: parse error \n", 1},
      {"defend", "", "scenelift: stdin, line 1: parse error \n", 1},
      {"grid 4.0 1 1", "", "scenelift: stdin, line 1: parse error \n", 1},
      {"light 1 2 point 0 0 0", "light 1 2 ", "scenelift: stdin, line 1: parse error \n", 1},
      {"sphere s 1 0 0 \xc3\xa9", "sphere s 1 0 0 ", "scenelift: stdin, line 1: parse error \n", 1},
      {"sphere s 1 0 0 0 /* \xc3\xa9 */", "sphere s 1 0 0 0 \n/* \xc3\xa9 */\n", "", 0},
  });
}

// The message names the line of the token at which the parse stopped, in
// the file that the last line marker before it names.
TEST(Translate, SyntaxErrorsNameTheirLine) {
  expect_errors({
      {"sphere s 1 0 0 0\n\n\nfov ,\n", "sphere s 1 0 0 0 \nfov ",
       "scenelift: stdin, line 4: parse error \n", 1},
      {"/* one\ntwo\nthree */ fov ,", "/* one\ntwo\nthree */\nfov ",
       "scenelift: stdin, line 3: parse error \n", 1},
      {"# 12 \"a.old\"\nsphere s 1 0 0 0\nfov ,", "\n# 12 \"a.old\"\nsphere s 1 0 0 0 \nfov ",
       "scenelift: a.old, line 13: parse error \n", 1},
      {"# 3 \"a.old\"\n# 20 \"b.old\"\n\nfov ,", "\n# 3 \"a.old\"\n\n# 20 \"b.old\"\nfov ",
       "scenelift: b.old, line 21: parse error \n", 1},
      {"sphere s 1 0 0 0\nsphere t 1\n\n\n", "sphere s 1 0 0 0 \nsphere t 1 ",
       "scenelift: stdin, line 2: parse error \n", 1},
      {"fov 45\n\n,", "fov 45 \n", "scenelift: stdin, line 3: parse error \n", 1},
  });
}

// Each "define" has a line of its own, so define i sits on line i+1 and innermost starts on line
// depth+1.
std::string nested_definitions(int depth, const std::string& innermost = "") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "define d" + std::to_string(i) + "\n";
  text += innermost;
  for (int i = 0; i < depth; ++i) text += "defend\n";
  return text;
}

// Overflow ends with status 2, where a syntax error ends with 1.
TEST(Translate, NestingLimitOfTheParseStacks) {
  // 4998 levels: the innermost name is d4997, written with its empty list.
  RunResult fits = run_on_text(nested_definitions(4998));
  EXPECT_EQ(fits.status, 0);
  EXPECT_EQ(fits.err, "");
  EXPECT_NE(fits.out.find("name d4997 list\nend\n"), std::string::npos);

  RunResult overflows = run_on_text(nested_definitions(4999));
  EXPECT_EQ(overflows.status, 2);
  // The name after the 4999th "define", on line 4999, is the token too many.
  EXPECT_EQ(overflows.err, "scenelift: stdin, line 4999: parser stack overflow \n");
  // Every token was inside an open definition, so nothing beyond the header lines was written.
  EXPECT_EQ(overflows.out, kHeaderLines);

  // The statement that takes the most entries: a texture clause with the
  // 12-number transform. 4989 levels hold it; one more overflows.
  const std::string deepest =
      "sphere s 1 0 0 0 texture wood transform 1 2 3 4 5 6 7 8 9 10 11 12\n";
  RunResult holds = run_on_text(nested_definitions(4989, deepest));
  EXPECT_EQ(holds.status, 0);
  EXPECT_EQ(holds.err, "");
  RunResult too_deep = run_on_text(nested_definitions(4990, deepest));
  EXPECT_EQ(too_deep.status, 2);
  EXPECT_EQ(too_deep.err, "scenelift: stdin, line 4991: parser stack overflow \n");

  // Around a sphere, 4995 levels fit.
  EXPECT_EQ(run_on_text(nested_definitions(4995, "sphere s 1 0 0 0\n")).status, 0);
  // A sphere takes fewer entries than the transform statement, so more levels fit around it: 4995,
  // not 4989.
  EXPECT_EQ(run_on_text(nested_definitions(4996, "sphere s 1 0 0 0\n")).status, 2);
}

// A capture that grows past its first area keeps every byte in order: the
// items inside a definition come out exactly as at the top level.
TEST(Translate, LargeCaptureKeepsEveryByte) {
  // 30000 spheres with distinct names and positions, so any dropped or reordered byte changes the
  // text.
  std::string items;
  for (int i = 0; i < 30000; ++i)
    items += "sphere s" + std::to_string(i) + " 1.5 " + std::to_string(i) + " 0 0\n";
  std::string top = translate(items);
  // ASSERT stops here if the items are too few to make a large capture.
  ASSERT_GT(top.size(), 262144u * 2);
  // The definition's body must equal the top-level translation byte for byte, between its header
  // and "end".
  EXPECT_EQ(translate("define big\n" + items + "defend\n"), "name big list\n" + top + "end\n");
}

// A 12000-character name must survive being held until the grid that completes its header.
TEST(Translate, DefinitionNamesOfAnyLength) {
  const std::string name(12000, 'n');
  EXPECT_EQ(translate("define " + name + " grid 1 2 3 defend"),
            "name " + name + " grid 1 2 3\n\nend\n");
}

// The definition never reaches "defend", so its body is not written. End of input inside it is a
// syntax error with status 1.
TEST(Translate, UnfinishedDefinitionIsNeverWritten) {
  RunResult r = run_on_text("sphere a 1 0 0 0\ndefine d sphere s 1 0 0 0\n");
  EXPECT_EQ(r.out, std::string(kHeaderLines) + "sphere a 1 0 0 0 \n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
