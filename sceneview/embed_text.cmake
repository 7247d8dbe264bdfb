# Writes OUTPUT, a C++ source that holds each of the files FILES (a list of
# NAME=PATH) as `extern const std::string_view NAME`, cut into raw string
# literals of a size every compiler takes.
set(delimiter "sv_embed")
file(WRITE ${OUTPUT} "// Generated from the files named below; do not edit.\n"
                     "#include \"page_assets.h\"\n\n")
foreach(pair IN LISTS FILES)
  string(FIND "${pair}" "=" split)
  string(SUBSTRING "${pair}" 0 ${split} name)
  math(EXPR after "${split} + 1")
  string(SUBSTRING "${pair}" ${after} -1 path)
  file(READ ${path} text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${path} holds the literal's closing delimiter")
  endif()
  string(LENGTH "${text}" size)
  file(APPEND ${OUTPUT} "// ${path}\nextern const std::string_view ${name};\n"
                        "const std::string_view ${name} =\n")
  set(at 0)
  while(at LESS size)
    string(SUBSTRING "${text}" ${at} 16000 piece)
    file(APPEND ${OUTPUT} "R\"${delimiter}(${piece})${delimiter}\"\n")
    math(EXPR at "${at} + 16000")
  endwhile()
  file(APPEND ${OUTPUT} "\"\";\n\n")
endforeach()
