# The updater: libcurl for HTTPS, libsodium for the minisign (Ed25519) check.
find_package(CURL REQUIRED)
pkg_check_modules(ZEFT_SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_link_libraries(zeft_cutter_lib PUBLIC CURL::libcurl PkgConfig::ZEFT_SODIUM)

# Tests: the updater test program is compiled with a test key pair's public
# key in the ZEFT_UPDATER_PUBKEY build setting (the configuration's generated
# header, made a second time for the tests), so the key reaches the code the
# same way the maker's key does. The pair is made once per build folder with
# minisign; the tests sign their packages with its secret key.
find_program(ZEFT_MINISIGN minisign)
if(ZEFT_MINISIGN)
  set(ZEFT_UPDATER_TEST_DIR ${CMAKE_BINARY_DIR}/updater_test_key)
  if(NOT EXISTS ${ZEFT_UPDATER_TEST_DIR}/test.pub OR NOT EXISTS ${ZEFT_UPDATER_TEST_DIR}/test.key)
    file(MAKE_DIRECTORY ${ZEFT_UPDATER_TEST_DIR})
    execute_process(COMMAND ${ZEFT_MINISIGN} -G -W -f -p test.pub -s test.key
                    WORKING_DIRECTORY ${ZEFT_UPDATER_TEST_DIR}
                    RESULT_VARIABLE _zeft_minisign_rc OUTPUT_QUIET ERROR_VARIABLE _zeft_minisign_err)
    if(NOT _zeft_minisign_rc EQUAL 0)
      message(FATAL_ERROR "minisign could not make the updater test key: ${_zeft_minisign_err}")
    endif()
  endif()
  file(READ ${ZEFT_UPDATER_TEST_DIR}/test.pub _zeft_test_pub HEX)
  # Base64 of the two-line key file, in CMake itself (no tool needed).
  set(_zeft_b64 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${_zeft_test_pub}" _zeft_hex_len)
  set(ZEFT_UPDATER_TEST_PUBKEY "")
  set(_zeft_i 0)
  while(_zeft_i LESS _zeft_hex_len)
    set(_zeft_bits 0)
    set(_zeft_have 0)
    foreach(_zeft_k 0 1 2)
      math(EXPR _zeft_at "${_zeft_i} + ${_zeft_k} * 2")
      math(EXPR _zeft_bits "${_zeft_bits} << 8")
      if(_zeft_at LESS _zeft_hex_len)
        string(SUBSTRING "${_zeft_test_pub}" ${_zeft_at} 2 _zeft_byte)
        math(EXPR _zeft_bits "${_zeft_bits} | 0x${_zeft_byte}")
        math(EXPR _zeft_have "${_zeft_have} + 1")
      endif()
    endforeach()
    foreach(_zeft_k 0 1 2 3)
      if(_zeft_k LESS_EQUAL _zeft_have)
        math(EXPR _zeft_idx "(${_zeft_bits} >> (18 - 6 * ${_zeft_k})) & 63")
        string(SUBSTRING "${_zeft_b64}" ${_zeft_idx} 1 _zeft_char)
        string(APPEND ZEFT_UPDATER_TEST_PUBKEY "${_zeft_char}")
      else()
        string(APPEND ZEFT_UPDATER_TEST_PUBKEY "=")
      endif()
    endforeach()
    math(EXPR _zeft_i "${_zeft_i} + 6")
  endwhile()

  function(zeft_updater_test_settings)
    if(NOT TARGET updater_tests)
      return()
    endif()
    find_package(OpenSSL REQUIRED)
    set(ZEFT_UPDATER_PUBKEY "${ZEFT_UPDATER_TEST_PUBKEY}")
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/config/build_settings.hpp.in
                   ${ZEFT_UPDATER_TEST_DIR}/generated/config/build_settings.hpp @ONLY)
    target_include_directories(updater_tests BEFORE PRIVATE ${ZEFT_UPDATER_TEST_DIR}/generated)
    target_compile_definitions(updater_tests PRIVATE
      ZEFT_UPDATER_TEST_SECRET_KEY="${ZEFT_UPDATER_TEST_DIR}/test.key"
      ZEFT_UPDATER_TEST_PUBLIC_KEY_FILE="${ZEFT_UPDATER_TEST_DIR}/test.pub")
    target_link_libraries(updater_tests PRIVATE OpenSSL::SSL OpenSSL::Crypto)
  endfunction()
  cmake_language(DEFER CALL zeft_updater_test_settings)
else()
  message(WARNING "minisign not found: the updater's signature tests are skipped (scripts/bootstrap installs it)")
endif()
