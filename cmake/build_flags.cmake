# Compiler flags that are not about one program: warnings for hand-written
# code, hardening, sanitizers, and paths kept out of the binaries.

# Warnings for hand-written code, applied per target so that generated
# sources (scenelift's scanner and parser) can get their own. -Werror only
# where WARNINGS_AS_ERRORS is on (developer and CI presets): a user's newer
# compiler may warn about something new, and that must not stop the build.
function(target_project_warnings)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -Wall -Wextra
                           $<$<BOOL:${WARNINGS_AS_ERRORS}>:-Werror>)
  endforeach()
endfunction()

# For the code generators' own warnings (bison, re2c): fatal in the same
# presets, shown elsewhere, so a newer bison or re2c cannot stop a user's build.
set(GENERATOR_WERROR "")
if(WARNINGS_AS_ERRORS)
  set(GENERATOR_WERROR -Werror)
endif()

# Generated code: the skeletons define helpers a grammar or scanner may not
# use and compare signed with unsigned; the text is not ours to change, so
# these never fail the build. Warnings about our own action code still show.
function(target_generated_code_warnings)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -Wall -Wno-unused-function
                           -Wno-unused-but-set-variable -Wno-unused-label
                           -Wno-sign-compare)
  endforeach()
endfunction()

# Hardening of what users run: fortified libc calls (they need optimisation),
# stack protector, position-independent executables, read-only relocations
# bound at start. Off under the sanitizers, which bring their own checks.
if(HARDENING AND NOT SANITIZE AND NOT FUZZ)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
                      $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>
                      -fstack-protector-strong)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

if(SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Reproducible binaries: no source or build path in debug info or __FILE__,
# whichever folder the tree was built in.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
