# Run by CPack on the staging tree before each package is made: Debian wants
# manual pages and changelogs gzip-compressed at the highest level, without
# a name or time stamp in the gzip header (so the package is reproducible).
file(GLOB_RECURSE docs
     ${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man*/*
     ${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/*/changelog.Debian)
foreach(doc IN LISTS docs)
  if(NOT doc MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9nf ${doc} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
