# The dispatcher's runtime uses standalone asio (Debian libasio-dev, header-only).
target_compile_definitions(zeft_cutter_lib PUBLIC ASIO_STANDALONE)
# Developer builds find the shipped resources (drivers, ...) in the source tree.
target_compile_definitions(zeft_cutter_lib PRIVATE ZEFT_SOURCE_RESOURCE_DIR="${PROJECT_SOURCE_DIR}/resources")
