# The remembered login lives in the Secret Service, reached through libsecret.
pkg_check_modules(ZEFT_LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
target_link_libraries(zeft_cutter_lib PUBLIC PkgConfig::ZEFT_LIBSECRET)
