# Writes the "VersionNumber" text asset: the project's version and, built from a git checkout, its commit
# ("unknown" otherwise), e.g. "0.1.0 (1a2b3c4d5e6f)". Run at every build; the file is rewritten only when its text
# changes, so nothing rebuilds for it. No line break at the end: the asset's text is shown exactly as it is.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... [-DGIT=...] -P WriteVersion.cmake
set(commit "unknown")
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(rc EQUAL 0 AND NOT out STREQUAL "")
    set(commit "${out}")
  endif()
endif()
set(text "${VERSION} (${commit})")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
