# The embedded user interface: every file of dist/ is compressed with brotli
# into a generated source compiled into the library. The table depends on the
# files of dist/ (and the glob is re-checked at every build), so a new UI build
# is picked up by the next build without a manual reconfigure.
pkg_check_modules(ZEFT_BROTLI_ENC REQUIRED IMPORTED_TARGET libbrotlienc)
pkg_check_modules(ZEFT_BROTLI_DEC REQUIRED IMPORTED_TARGET libbrotlidec)
find_package(OpenSSL REQUIRED)

set(ZEFT_UI_DIST ${CMAKE_SOURCE_DIR}/dist)
file(GLOB_RECURSE ZEFT_UI_FILES CONFIGURE_DEPENDS ${ZEFT_UI_DIST}/*)
if(NOT ZEFT_UI_FILES)
  message(FATAL_ERROR
    "The user interface has not been built: ${ZEFT_UI_DIST} is missing or empty. "
    "Build it first with `cd ui && npm run build` (or `make native`, which does so), then build again.")
endif()

add_executable(zeft_embed_ui ${CMAKE_CURRENT_LIST_DIR}/embed_ui_tool.cc)
target_include_directories(zeft_embed_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(zeft_embed_ui PRIVATE PkgConfig::ZEFT_BROTLI_ENC OpenSSL::Crypto)

# The UI build rewrites every file of dist/: the table follows a digest of
# their content, rewritten only when it changed, not their times.
set(ZEFT_UI_DIGEST ${CMAKE_BINARY_DIR}/generated/ui_assets/dist.sha256)
add_custom_command(
  OUTPUT ${ZEFT_UI_DIGEST}
  COMMAND ${CMAKE_COMMAND} -DDIST=${ZEFT_UI_DIST} -DSTAMP=${ZEFT_UI_DIGEST} -P ${CMAKE_CURRENT_LIST_DIR}/dist_digest.cmake
  DEPENDS ${ZEFT_UI_FILES} ${CMAKE_CURRENT_LIST_DIR}/dist_digest.cmake
  COMMENT "Checking whether dist/ changed"
  VERBATIM)
set(ZEFT_UI_TABLE ${CMAKE_BINARY_DIR}/generated/ui_assets/embedded_ui_table.cpp)
add_custom_command(
  OUTPUT ${ZEFT_UI_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/ui_assets
  COMMAND zeft_embed_ui ${ZEFT_UI_TABLE} ${ZEFT_UI_DIST}
  DEPENDS zeft_embed_ui ${ZEFT_UI_DIGEST}
  COMMENT "Compressing dist/ into the embedded user interface"
  VERBATIM)
target_sources(zeft_cutter_lib PRIVATE ${ZEFT_UI_TABLE})
target_link_libraries(zeft_cutter_lib PUBLIC PkgConfig::ZEFT_BROTLI_DEC)
# The tests check the scripts' digests independently of the generator.
target_link_libraries(zeft_cutter_lib PUBLIC OpenSSL::Crypto)

add_test(NAME ui_assets.generator_refuses_missing_or_empty_dist
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:zeft_embed_ui>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/embed_tool_check -P ${CMAKE_CURRENT_LIST_DIR}/embed_tool_check.cmake)
set_tests_properties(ui_assets.generator_refuses_missing_or_empty_dist PROPERTIES LABELS ui_assets)

add_test(NAME ui_assets.table_follows_the_content_of_dist
         COMMAND ${CMAKE_COMMAND} -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/dist_digest.cmake
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/dist_digest_check -DBUILD=${CMAKE_BINARY_DIR}
                 -DTABLE=${ZEFT_UI_TABLE} -DDIGEST=${ZEFT_UI_DIGEST} -DNINJA=${CMAKE_MAKE_PROGRAM}
                 -DGENERATOR=${CMAKE_GENERATOR} -P ${CMAKE_CURRENT_LIST_DIR}/dist_digest_check.cmake)
set_tests_properties(ui_assets.table_follows_the_content_of_dist PROPERTIES LABELS ui_assets)
