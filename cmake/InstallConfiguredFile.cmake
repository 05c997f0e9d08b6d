# Run by `cmake --install` (and CPack): writes TEMPLATE with the prefix it is installing
# to, not the one configured, into DESTINATION as NAME, gzipped for manual pages.
#   TEMPLATE      the file with @VARIABLES@ to replace
#   DESTINATION   a folder relative to the install prefix
#   NAME          the installed file's name (without .gz)
#   GZIP          when true, installs NAME.gz compressed with gzip -9n
#   OPTIONS_FILE  optional: its text replaces @KINOVO_RUN_OPTIONS@
#   STAGING       a scratch folder of the build tree
#   DATADIR, INCLUDEDIR  the install folders relative to the prefix
set(KINOVO_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(KINOVO_INSTALL_DATADIR "${CMAKE_INSTALL_PREFIX}/${DATADIR}")
set(KINOVO_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_PREFIX}/${INCLUDEDIR}")
if(OPTIONS_FILE)
  file(READ "${OPTIONS_FILE}" KINOVO_RUN_OPTIONS)
  string(REGEX REPLACE "\n$" "" KINOVO_RUN_OPTIONS "${KINOVO_RUN_OPTIONS}")
endif()

# One staging folder per destination, so installing into two prefixes keeps them apart.
string(MD5 stage_key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(stage "${STAGING}/${stage_key}")
configure_file("${TEMPLATE}" "${stage}/${NAME}" @ONLY)
set(installed "${stage}/${NAME}")
if(GZIP)
  execute_process(COMMAND gzip -9 -n -f "${stage}/${NAME}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${stage}/${NAME}")
  endif()
  set(installed "${stage}/${NAME}.gz")
endif()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${DESTINATION}" TYPE FILE FILES "${installed}")
