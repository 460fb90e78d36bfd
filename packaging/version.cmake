# Writes core/version.h with the commit of the checkout as it is now. Run at configure time and
# by the tensa42_version target at every build; configure_file leaves the header untouched when
# nothing changed, so only a new commit recompiles what includes it.
#
#   cmake -DSOURCE_DIR=... -DINPUT=version.h.in -DOUTPUT=core/version.h -DPROJECT_VERSION=...
#         -DTENSA42_ANALYSIS_VERSION=... -P version.cmake
set(TENSA42_COMMIT "")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_PROGRAM}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE TENSA42_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE git_status)
  if(NOT git_status EQUAL 0 OR NOT TENSA42_COMMIT MATCHES "^[0-9a-f]+$")
    set(TENSA42_COMMIT "")
  endif()
endif()
configure_file("${INPUT}" "${OUTPUT}" @ONLY)
