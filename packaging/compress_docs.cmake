# Run by CPack on the staging tree before each package is made: Debian wants
# manual pages and changelogs gzip-compressed at the highest level, without
# a name or time stamp in the gzip header (so the package is reproducible).
file(GLOB_RECURSE staged LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(file IN LISTS staged)
  if(file MATCHES "/share/man/man[^/]+/[^/]+[^z]$|/share/doc/[^/]+/changelog\\.Debian$")
    execute_process(COMMAND gzip -9nf ${file} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
