# Copies the semantic actions out of the generated parser: the cases of the
# action switch in yyparse, keyed by rule number. The engine at the end of
# grammar.y includes them, so that it runs the very code the grammar's
# actions are, with the same rule numbers as the tables it reads.
#   cmake -DINPUT=grammar.cc -DOUTPUT=grammar_actions.inc -P extract_actions.cmake
file(READ "${INPUT}" parser)
set(opening "  switch (yyn)\n    {\n")
string(FIND "${parser}" "${opening}" begin)
if(begin EQUAL -1)
  message(FATAL_ERROR "${INPUT}: the action switch was not found")
endif()
string(LENGTH "${opening}" opening_length)
math(EXPR begin "${begin} + ${opening_length}")
string(SUBSTRING "${parser}" ${begin} -1 rest)
string(FIND "${rest}" "      default: break;\n    }" end)
if(end EQUAL -1)
  message(FATAL_ERROR "${INPUT}: the end of the action switch was not found")
endif()
string(SUBSTRING "${rest}" 0 ${end} actions)
# Line markers would name lines of the generated file.
string(REGEX REPLACE "#line [^\n]*\n" "" actions "${actions}")
get_filename_component(source "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new" "// Copied from ${source} at build time: do not edit.\n${actions}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
