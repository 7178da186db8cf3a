# The dispatcher's runtime uses standalone asio (Debian libasio-dev, header-only).
target_compile_definitions(zeft_cutter_lib PUBLIC ASIO_STANDALONE)
# Developer builds find the shipped resources (drivers, ...) in the source tree.
target_compile_definitions(zeft_cutter_lib PRIVATE ZEFT_SOURCE_RESOURCE_DIR="${PROJECT_SOURCE_DIR}/resources")
# The version text of the application, and the version of the web engine the
# desktop shell is built on (the shell_info reply's framework_version).
target_compile_definitions(zeft_cutter_lib PRIVATE ZEFT_APP_VERSION="${PROJECT_VERSION}")
pkg_check_modules(ZEFT_WEBKIT_VERSION_PROBE QUIET webkit2gtk-4.1)
if(ZEFT_WEBKIT_VERSION_PROBE_FOUND)
  set(ZEFT_FRAMEWORK_VERSION "${ZEFT_WEBKIT_VERSION_PROBE_VERSION}")
else()
  set(ZEFT_FRAMEWORK_VERSION "0.0.0")
endif()
target_compile_definitions(zeft_cutter_lib PRIVATE ZEFT_FRAMEWORK_VERSION="${ZEFT_FRAMEWORK_VERSION}")
