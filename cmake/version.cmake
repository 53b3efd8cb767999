# Writes OUT, a header with the program's version: VERSION, and the git
# revision when SOURCE is a checkout. Run at every build, so that a new
# commit shows without configuring again; the file is rewritten only when
# the text changes, so that nothing is recompiled otherwise.
set(text "${VERSION}")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE} rev-parse --short=7 HEAD
                  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND revision)
    set(text "${VERSION} (g${revision})")
  endif()
endif()
file(CONFIGURE OUTPUT ${OUT} CONTENT "// Made by cmake/version.cmake.\n#pragma once\n#define PRUEFPLATZ_VERSION \"${text}\"\n")
