/* The older scene syntax. Rules are numbered in the order they stand here;
   their actions write the current syntax the moment the engine reduces them.

   What the output depends on, beyond the language this grammar accepts:
   - Output order is reduction order. Keywords and the written value kinds
     (below) have rules of their own, reduced as soon as their token is read,
     so their text is out before anything that follows them in the input.
   - The scanner writes comments and tabs to the same sink while the engine
     fetches a token. A rule that waits for a lookahead before it reduces (its
     construct might go on: more transforms, texture clauses or vertices, or
     the longer form of the same statement) therefore writes its text after a
     comment that follows it; a rule reduced by default writes before.
   - So a change to the grammar's shape, even one that accepts the same input
     (merging look-alike symbols, factoring rules, other precedence), can move
     comments in the output. After any edit run the tests: translate_test.cc
     (CommentsAfterWaitingAndCompleteStatements, CommentsInsideTexturesAndTransforms)
     and the golden case room_scene pin the order. */

%code requires {
#include "semantic_value.h"
struct Translation;
}

%code {
#include "actions.h"
#include "fatal.h"
#include "translation.h"

namespace {

int yylex(SemanticValue* value, Translation* t) {
  return take_token(t->tokens, t->sink, *value);
}

// Full stacks end the parse with this report, whichever loop runs it.
void report_stack_overflow(Translation* t) { report_parse_error(*t, "parser stack overflow"); }

// Syntax errors go to yyreport_syntax_error, so bison's loop calls this only
// when its stacks are full, with its own "memory exhausted", which is not
// what is reported.
void yyerror(Translation* t, const char*) { report_stack_overflow(t); }

}  // namespace

// Both stacks have their full size from the start, in the engine's own frame:
// they never move to the heap, so a failure that unwinds through the engine
// leaves nothing to free. Every open definition holds two entries, so 4998
// empty nested definitions fit and the name after the 4999th "define"
// overflows: "parser stack overflow", exit status 2. The statement read in
// the innermost one takes up to 22 more, so 4989 levels fit whatever they
// hold (NestingLimitOfTheParseStacks).
#define YYINITDEPTH 10000
#define YYMAXDEPTH 10000

#define OUT t->sink
}

%define api.pure full
%define parse.error custom
%define api.value.type {SemanticValue}
%parse-param {Translation* t}
%lex-param {Translation* t}
/* No conflicts: one resolved by default would change which rules wait for a
   lookahead, and with it the output order. */
%expect 0

/* Token codes as the older tool numbered them (303 was never used). Any
   numbering above the single-character codes would serve; the scanner takes
   them from grammar.hh. */

%token FLOAT        258
%token NAME         259
%token HASHLINE     260
%token INTEGER      261
%token ADAPTIVE     262 "adaptive"
%token APERTURE     263 "aperture"
%token BACKGROUND   264 "background"
%token BLOTCH       265 "blotch"
%token BOX          266 "box"
%token BUMP         267 "bump"
%token CONE         268 "cone"
%token CYLINDER     269 "cylinder"
%token DIRECTIONAL  270 "directional"
%token DEFEND       271 "defend"
%token EXTENDED     272 "extended"
%token EYEP         273 "eyep"
%token FBM          274 "fbm"
%token FBMBUMP      275 "fbmbump"
%token FOCALDIST    276 "focaldist"
%token FOG          277 "fog"
%token FOV          278 "fov"
%token GLOSS        279 "gloss"
%token GRID         280 "grid"
%token HEIGHTFIELD  281 "heightfield"
%token JITTERED     282 "jittered"
%token LIGHT        283 "light"
%token LIST         284 "list"
%token LOOKP        285 "lookp"
%token MARBLE       286 "marble"
%token MAXDEPTH     287 "maxdepth"
%token MIST         288 "mist"
%token OBJECT       289 "object"
%token OUTFILE      290 "outfile"
%token PLANE        291 "plane"
%token POINT        292 "point"
%token POLY         293 "poly"
%token ROTATE       294 "rotate"
%token SAMPLES      295 "samples"
%token SCALE        296 "scale"
%token SCREEN       297 "screen"
%token SPHERE       298 "sphere"
%token DEFINE       299 "define"
%token SUPERQ       300 "superq"
%token SURFACE      301 "surface"
%token RESOLUTION   302 "resolution"
%token TRANSLATE    304 "translate"
%token TRANSFORM    305 "transform"
%token TRIANGLE     306 "triangle"
%token UP           307 "up"
%token ENDFILE      308 "endfile"
%token TEXTURE      309 "texture"
%token CHECKER      310 "checker"
%token WOOD         311 "wood"
%token CONTRAST     312 "contrast"
%token CUTOFF       313 "cutoff"

%start scene_file

%%

/* 1-28: the statement list */
scene_file
  : %empty
  | scene_file statement
  ;

statement
  : eyep_stmt | lookp_stmt | up_stmt | fov_stmt | resolution_stmt | aperture_stmt
  | focaldist_stmt | maxdepth_stmt | samples_stmt | jittered_stmt | adaptive_stmt
  | contrast_stmt | cutoff_stmt | background_stmt | light_stmt | primitive_stmt
  | instance_stmt | surface_stmt | outfile_stmt | list_stmt | grid_stmt
  | definition_stmt | fog_stmt | mist_stmt | hash_line_stmt | kw_endfile
  ;

/* 29 */
hash_line_stmt : HASHLINE { write_hash_line(*t, $1.text); } ;

/* 30-31 */
list_stmt : kw_list { put_newline(OUT); } ;
grid_stmt : kw_grid { put_newline(OUT); } ;

/* 32-42: a primitive with its transforms and texture clauses */
primitive_stmt        : transformed_primitive texture_clauses ;
transformed_primitive : primitive transforms ;
primitive
  : plane_prim | sphere_prim | box_prim | triangle_prim | cylinder_prim
  | cone_prim | superq_prim | poly_prim | heightfield_prim
  ;

/* 43-53: definitions */
definition_stmt  : definition_body texture_clauses ;
definition_body  : define_head definition_items kw_defend { put_newline(OUT); } ;
define_head      : kw_define { put_newline(OUT); } ;
definition_items : definition_items definition_item | %empty ;
definition_item
  : primitive_stmt | surface_stmt | instance_stmt | list_stmt | grid_stmt | definition_stmt
  ;

/* 54-66: texture clauses */
texture_clauses : texture_clauses texture_clause | %empty ;
texture_clause  : kw_texture texture_kind transforms { put_newline(OUT); } ;
texture_kind
  : kw_checker name_a                                                  { put_newline(OUT); }
  | kw_blotch number_a name_a                                          { put_newline(OUT); }
  | kw_bump number_a                                                   { put_newline(OUT); }
  | kw_marble                                                          { put_newline(OUT); }
  | kw_marble name_a                                                   { put_newline(OUT); }
  | kw_fbm number_a number_a number_a number_a integer_a number_a        { put_newline(OUT); }
  | kw_fbm number_a number_a number_a number_a integer_a number_a name_a { put_newline(OUT); }
  | kw_fbmbump number_a number_a number_a number_a integer_a             { put_newline(OUT); }
  | kw_wood                                                            { put_newline(OUT); }
  | kw_gloss number_a                                                  { put_newline(OUT); }
  ;

/* 67-68: instances */
instance_stmt : instance_head texture_clauses { put_newline(OUT); } ;
instance_head : kw_object name_a transforms   { put_newline(OUT); } ;

/* 69-75: transforms */
transforms : transforms transform | %empty ;
transform
  : kw_translate vector_c                 { put_newline(OUT); }
  | kw_rotate vector_c number_b           { write_rotation_angle(*t, *$3.number); }
  | kw_scale number_a number_a number_a   { put_newline(OUT); }
  | kw_transform number_b number_b number_b number_b number_b number_b number_b number_b
    number_b                              { write_matrix(*t, {*$2.number, *$3.number, *$4.number, *$5.number, *$6.number, *$7.number, *$8.number, *$9.number, *$10.number}); }
  | kw_transform number_b number_b number_b number_b number_b number_b number_b number_b
    number_b number_b number_b number_b   { write_matrix(*t, {*$2.number, *$3.number, *$4.number, *$5.number, *$6.number, *$7.number, *$8.number, *$9.number, *$10.number}, {*$11.number, *$12.number, *$13.number}); }
  ;

/* 76-91: view and rendering options */
eyep_stmt       : kw_eyep vector_c transforms              { put_newline(OUT); } ;
lookp_stmt      : kw_lookp vector_c                        { put_newline(OUT); } ;
up_stmt         : kw_up vector_c                           { put_newline(OUT); } ;
fov_stmt
  : kw_fov number_a number_a                               { put_newline(OUT); }
  | kw_fov number_a                                        { put_newline(OUT); }
  ;
samples_stmt    : kw_samples integer_a                     { put_newline(OUT); } ;
adaptive_stmt   : kw_adaptive integer_b                    { write_adaptive_samples(*t, $2.integer); } ;
contrast_stmt   : kw_contrast number_a number_a number_a   { put_newline(OUT); } ;
cutoff_stmt     : kw_cutoff number_a                       { put_newline(OUT); } ;
jittered_stmt   : kw_jittered                              { put_newline(OUT); } ;
resolution_stmt
  : kw_screen integer_a integer_a                          { put_newline(OUT); }
  | kw_resolution integer_a integer_a                      { put_newline(OUT); }
  ;
aperture_stmt   : kw_aperture number_a                     { put_newline(OUT); } ;
focaldist_stmt  : kw_focaldist number_a                    { put_newline(OUT); } ;
maxdepth_stmt   : kw_maxdepth integer_a                    { put_newline(OUT); } ;
background_stmt : kw_background vector_a                   { put_newline(OUT); } ;

/* 92-98: lights and surfaces */
light_stmt
  : light_head kw_point vector_c                           { put_newline(OUT); }
  | light_head kw_directional vector_c                     { put_newline(OUT); }
  | light_head kw_extended vector_d number_b               { write_extended_light(*t, *$3.vector, *$4.number); }
  ;
light_head
  : kw_light number_a                                      { put_newline(OUT); }
  | kw_light vector_a                                      { put_newline(OUT); }
  ;
surface_stmt
  : kw_surface name_a color_b color_b color_b number_b number_b number_b number_b
                                                           { write_surface(*t, {*$3.vector, *$4.vector, *$5.vector, *$6.number, *$7.number, *$8.number, *$9.number}); }
  | kw_surface name_a color_b color_b color_b number_b number_b number_b number_b
    number_b number_b                                      { write_surface(*t, {*$3.vector, *$4.vector, *$5.vector, *$6.number, *$7.number, *$8.number, *$9.number, *$10.number, *$11.number}); }
  ;

/* 99-111: primitives */
heightfield_prim : kw_heightfield name_a name_a            { put_newline(OUT); } ;
poly_prim        : kw_poly name_a poly_vertices            { put_newline(OUT); } ;
poly_vertices    : %empty | poly_vertices poly_vertex ;
poly_vertex      : vector_c                                { put_newline(OUT); } ;
cone_prim
  : kw_cone name_a vector_d vector_d number_b number_b     { write_cone(*t, *$3.vector, *$4.vector, *$5.number, *$6.number); }
  ;
cylinder_prim
  : kw_cylinder name_b vector_d vector_d number_b          { write_cylinder(*t, $2.text, *$3.vector, *$4.vector, *$5.number); }
  ;
sphere_prim      : kw_sphere name_a number_a vector_c      { put_newline(OUT); } ;
box_prim
  : kw_box name_a number_b number_b number_b number_b number_b number_b
                                                           { write_box(*t, {*$3.number, *$4.number, *$5.number}, {*$6.number, *$7.number, *$8.number}); }
  ;
triangle_prim
  : kw_triangle name_a vector_c vector_c vector_c          { put_newline(OUT); }
  | kw_triangle name_a vector_c vector_c vector_c vector_c vector_c vector_c
                                                           { put_newline(OUT); }
  ;
superq_prim
  : kw_superq name_a number_a number_a number_a number_a number_a number_a number_a
                                                           { close_superq(*t); }
  ;
plane_prim       : kw_plane name_a vector_d vector_d       { write_plane(*t, *$3.vector, *$4.vector); } ;

/* 112-114 */
outfile_stmt : kw_outfile name_a                           { put_newline(OUT); } ;
mist_stmt    : kw_mist vector_a vector_a number_a number_a { put_newline(OUT); } ;
fog_stmt     : kw_fog number_b color_b                     { write_fog(*t, *$2.number, *$3.vector); } ;

/* 115-126: value kinds, in two families.
   Written: number_a, integer_a and name_a write their text when reduced, the
   moment their token is read; vector_a and vector_c are three of them, so
   already written. Their values are never read.
   Carried: number_b, integer_b and name_b write nothing; with color_b and
   vector_d (three numbers) they carry the value to the statement's action,
   which writes it later, in its own order, or drops it.
   vector_a and vector_c, and color_b and vector_d, are look-alikes kept apart
   on purpose: they are the older grammar's own symbols, and the automaton (its
   states, and which of them reduce by default and which wait for a lookahead)
   is built from them. Merging two changes the automaton, and with it where
   comments may land (see the top of this file), in ways the tests need not
   catch. */
vector_a  : number_a number_a number_a ;
color_b   : number_b number_b number_b { $$.vector = keep_triple(*t, *$1.number, *$2.number, *$3.number); } ;
vector_c  : number_a number_a number_a ;
vector_d  : number_b number_b number_b { $$.vector = keep_triple(*t, *$1.number, *$2.number, *$3.number); } ;
number_a
  : FLOAT   { put_number(OUT, *$1.number); }
  | INTEGER { put_integer(OUT, $1.integer); }
  ;
integer_a : INTEGER { put_integer(OUT, $1.integer); } ;
integer_b : INTEGER ;
number_b
  : FLOAT   { $$.number = keep_number(*t, *$1.number); }
  | INTEGER { $$.number = keep_integer(*t, $1.integer); }
  ;
name_a    : NAME { put_word(OUT, $1.text); } ;
name_b    : NAME ;

/* 127-177: keywords, each written as it is read. kw_grid and kw_define also
   take the operands that follow their keyword, as the older grammar's rules
   did; they stay so for the reason the look-alike value kinds do. */
kw_adaptive    : "adaptive"    { put_word(OUT, "samples"); } ;
kw_aperture    : "aperture"    { put_word(OUT, "aperture"); } ;
kw_background  : "background"  { put_word(OUT, "background"); } ;
kw_blotch      : "blotch"      { put_word(OUT, "blotch"); } ;
kw_box         : "box"         { put_word(OUT, "box"); } ;
kw_bump        : "bump"        { put_word(OUT, "bump"); } ;
kw_cone        : "cone"        { put_word(OUT, "cone"); } ;
kw_cylinder    : "cylinder"    { put_word(OUT, "cylinder"); } ;
kw_directional : "directional" { put_word(OUT, "directional"); } ;
kw_defend      : "defend"      { close_definition(*t); } ;
kw_extended    : "extended"    { put_word(OUT, "extended"); } ;
kw_eyep        : "eyep"        { put_word(OUT, "eyep"); } ;
kw_fbm         : "fbm"         { put_word(OUT, "fbm"); } ;
kw_fbmbump     : "fbmbump"     { put_word(OUT, "fbmbump"); } ;
kw_focaldist   : "focaldist"   { put_word(OUT, "focaldist"); } ;
kw_fog         : "fog"         { put_word(OUT, "atmosphere fog"); } ;
kw_fov         : "fov"         { put_word(OUT, "fov"); } ;
kw_gloss       : "gloss"       { put_word(OUT, "gloss"); } ;
kw_grid        : "grid" INTEGER INTEGER INTEGER { mark_grid(*t, $2.integer, $3.integer, $4.integer); } ;
kw_heightfield : "heightfield" { put_word(OUT, "heightfield"); } ;
kw_jittered    : "jittered"    { put_word(OUT, "jittered"); } ;
kw_light       : "light"       { put_word(OUT, "light"); } ;
kw_list        : "list"        { mark_list(*t); } ;
kw_lookp       : "lookp"       { put_word(OUT, "lookp"); } ;
kw_marble      : "marble"      { put_word(OUT, "marble"); } ;
kw_maxdepth    : "maxdepth"    { put_word(OUT, "maxdepth"); } ;
kw_mist        : "mist"        { put_word(OUT, "atmosphere mist"); } ;
kw_object      : "object"      { put_word(OUT, "object"); } ;
kw_outfile     : "outfile"     { put_word(OUT, "outfile"); } ;
kw_plane       : "plane"       { put_word(OUT, "plane"); } ;
kw_point       : "point"       { put_word(OUT, "point"); } ;
kw_poly        : "poly"        { put_word(OUT, "poly"); } ;
kw_rotate      : "rotate"      { put_word(OUT, "rotate"); } ;
kw_samples     : "samples"     { put_word(OUT, "samples"); } ;
kw_scale       : "scale"       { put_word(OUT, "scale"); } ;
kw_screen      : "screen"      { put_word(OUT, "screen"); } ;
kw_sphere      : "sphere"      { put_word(OUT, "sphere"); } ;
kw_define      : "define" NAME { open_definition(*t, $2.text); } ;
kw_superq      : "superq"      { put_word(OUT, "/* superq"); } ;
kw_surface     : "surface"     { put_word(OUT, "surface"); } ;
kw_resolution  : "resolution"  { put_word(OUT, "resolution"); } ;
kw_translate   : "translate"   { put_word(OUT, "translate"); } ;
kw_transform   : "transform"   { put_word(OUT, "transform"); } ;
kw_triangle    : "triangle"    { put_word(OUT, "triangle"); } ;
kw_up          : "up"          { put_word(OUT, "up"); } ;
kw_endfile     : "endfile" ;
kw_texture     : "texture"     { put_word(OUT, "texture"); } ;
kw_checker     : "checker"     { put_word(OUT, "checker"); } ;
kw_wood        : "wood"        { put_word(OUT, "wood"); } ;
kw_contrast    : "contrast"    { put_word(OUT, "contrast"); } ;
kw_cutoff      : "cutoff"      { put_word(OUT, "cutoff"); } ;

%%

// A token that no state can take: the message is the same for every one.
static int yyreport_syntax_error(const yypcontext_t*, Translation* t) {
  report_parse_error(*t, "parse error");
  return 0;
}

/* The engine the translator runs. It takes the same steps as yyparse above,
   in the same order (which rules reduce before a lookahead is read decides
   where copied comments land), from the same tables and with the same
   actions (grammar_actions.inc is the action switch of yyparse, copied out
   at build time), but with the tables unpacked so that each step is one
   look-up: bison's packed tables take several compares a step. */
namespace {

constexpr int16_t kSyntaxError = INT16_MIN;
constexpr int16_t kNeedsLookahead = INT16_MAX;

struct Steps {
  // Per state: the rule to reduce by without a lookahead (as -rule), a
  // syntax error, or kNeedsLookahead.
  int16_t without_lookahead[YYNSTATES];
  // Per state and lookahead symbol: the state to shift to (> 0), the rule
  // to reduce by (-rule), or kSyntaxError.
  int16_t with_lookahead[YYNSTATES][YYNTOKENS];
  // Per left-hand side and state below the reduced symbols: the state
  // after the reduction; each rule's row starts at goto_row[rule].
  int16_t after_reduction[YYNNTS * YYNSTATES];
  int goto_row[YYNRULES + 1];
  // Per state and lookahead symbol that is shifted: when the state shifted
  // to reduces by a one-symbol rule at once, without a lookahead (a
  // keyword's, a value kind's), that rule << 16 | the state after the
  // reduction, which depends only on the state shifted from; otherwise 0.
  // The engine takes the shift and that reduction as one step.
  int32_t after_shift[YYNSTATES][YYNTOKENS];
};

int16_t by_default(int state) { return yydefact[state] ? -yydefact[state] : kSyntaxError; }

Steps unpack_steps() {
  Steps s{};
  for (int state = 0; state < YYNSTATES; ++state) {
    int base = yypact[state];
    s.without_lookahead[state] = yypact_value_is_default(base) ? by_default(state) : kNeedsLookahead;
    for (int symbol = 0; symbol < YYNTOKENS; ++symbol) {
      int at = base + symbol;
      int16_t step = by_default(state);
      if (0 <= at && at <= YYLAST && yycheck[at] == symbol) {
        int entry = yytable[at];
        step = entry > 0 ? entry : yytable_value_is_error(entry) ? kSyntaxError : entry;
      }
      s.with_lookahead[state][symbol] = step;
    }
    for (int lhs = 0; lhs < YYNNTS; ++lhs) {
      int at = yypgoto[lhs] + state;
      s.after_reduction[lhs * YYNSTATES + state] =
          0 <= at && at <= YYLAST && yycheck[at] == state ? yytable[at] : yydefgoto[lhs];
    }
  }
  for (int rule = 0; rule <= YYNRULES; ++rule) s.goto_row[rule] = (yyr1[rule] - YYNTOKENS) * YYNSTATES;
  for (int state = 0; state < YYNSTATES; ++state) {
    for (int symbol = 0; symbol < YYNTOKENS; ++symbol) {
      int shifted_to = s.with_lookahead[state][symbol];
      // The final state is accepted when reached, before anything else.
      if (shifted_to <= 0 || shifted_to == YYFINAL) continue;
      int step = s.without_lookahead[shifted_to];
      if (step >= 0 || step == kSyntaxError || yyr2[-step] != 1) continue;
      int rule = -step;
      s.after_shift[state][symbol] = rule << 16 | s.after_reduction[s.goto_row[rule] + state];
    }
  }
  return s;
}

int stacks_full(Translation* t) {
  report_stack_overflow(t);
  return kStatusNotOpenedOrTooDeep;  // as bison's loop returns for full stacks
}

int run_engine(Translation* t) {
  static const Steps steps = unpack_steps();
  yy_state_t states[YYMAXDEPTH];
  SemanticValue values[YYMAXDEPTH];
  yy_state_t* yyssp = states;
  SemanticValue* yyvsp = values;
  int state = 0;
  int lookahead = YYEMPTY;
  int symbol = 0;
  SemanticValue lookahead_value{};
  // Where yyparse checks the stacks' room and the final state at every
  // push, the checks here stand where they can fail: a reduction leaves the
  // stacks no higher than before unless its rule is empty.
  *yyssp = static_cast<yy_state_t>(state);
  for (;;) {
    int step = steps.without_lookahead[state];
    if (step == kNeedsLookahead) {
      if (lookahead == YYEMPTY) {
        lookahead = yylex(&lookahead_value, t);
        if (lookahead <= YYEOF) {
          lookahead = YYEOF;
          symbol = YYSYMBOL_YYEOF;
        } else if (lookahead == YYerror) {
          return 1;  // the grammar has no error rules: yyparse gives up too
        } else {
          symbol = YYTRANSLATE(lookahead);
        }
      }
      step = steps.with_lookahead[state][symbol];
    }
    // A reduction: its rule, and the state after it, worked out before its
    // action runs (the action does not change it).
    int yyn, length, next;
    if (step > 0) {  // shift
      *++yyvsp = lookahead_value;
      lookahead = YYEMPTY;
      int32_t then = steps.after_shift[state][symbol];
      // The state shifted to has its place on the stack, whether or not
      // its reduction takes it again at once.
      *++yyssp = static_cast<yy_state_t>(step);
      if (states + YYMAXDEPTH - 1 <= yyssp) return stacks_full(t);
      if (then == 0) {
        state = step;
        if (state == YYFINAL) return 0;
        continue;
      }
      yyn = then >> 16;
      length = 1;
      next = then & 0xffff;
    } else if (step == kSyntaxError) {
      yyreport_syntax_error(nullptr, t);
      return 1;
    } else {
      yyn = -step;
      length = yyr2[yyn];
      next = steps.after_reduction[steps.goto_row[yyn] + yyssp[-length]];
    }
    SemanticValue yyval = yyvsp[1 - length];
    switch (yyn) {
#include "grammar_actions.inc"
      default: break;
    }
    yyvsp -= length;
    yyssp -= length;
    *++yyvsp = yyval;
    state = next;
    *++yyssp = static_cast<yy_state_t>(state);
    if (length == 0 && states + YYMAXDEPTH - 1 <= yyssp) return stacks_full(t);
    if (state == YYFINAL) return 0;
  }
}

int status_of(int parse_result) {
  switch (parse_result) {
    case 0: return kStatusSuccess;
    case 2: return kStatusNotOpenedOrTooDeep;  // the stacks were full
    default: return kStatusFailure;            // a syntax error
  }
}

}  // namespace

int parse_scene(Translation& t) { return status_of(run_engine(&t)); }

int parse_scene_with_bison_loop(Translation& t) { return status_of(yyparse(&t)); }
