# Build settings of the compiled-in configuration. A deployment sets them at
# configure time (cmake -DZEFT_GATEWAY_URL=... ); they end up in the generated
# header config/build_settings.hpp, which nothing reads at run time but the code.
set(ZEFT_APP_IDENTIFIER "app.zeft.cutter" CACHE STRING
    "Reverse-domain application identifier: data, log and cache folders, keychain service, single-instance id")
set(ZEFT_UPDATE_HOST "https://download.zeft.app" CACHE STRING
    "HTTPS origin of the download host; the updater asks <host>/latest.json")
set(ZEFT_UPDATER_PUBKEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMjBEMjdGQjRCOUY4NEVDNQpSV1RGVHZpNXRIL1NJTWdMSHJRczY1aXpsV0VHQ0ZteXdFWm5LeitYdTlEaUZ4Tk44R2dYQ2lSLwo="
    CACHE STRING "The maker's minisign public key file, Base64-encoded into one line")
set(ZEFT_SERVICE_ORIGIN "https://zeft.app" CACHE STRING
    "HTTPS origin of the maker's service (images and requests the page may load)")
set(ZEFT_GATEWAY_URL "https://gateway.zeft.app" CACHE STRING
    "Base address of the maker's gateway; its origin is admitted for https and wss")
set(ZEFT_ANYDESK_PAGE "https://anydesk.com/ru/downloads" CACHE STRING
    "Download page of the remote-desk program (Russian edition)")
set(ZEFT_VENDOR_PAGE_GRAPHTEC "https://www.graphteccorp.com/support/software/" CACHE STRING "Graphtec driver page")
set(ZEFT_VENDOR_PAGE_ROLAND "https://www.rolanddga.com/support" CACHE STRING "Roland driver page")
set(ZEFT_VENDOR_PAGE_SUMMA "https://www.summa.com/en/support/" CACHE STRING "Summa driver page")
set(ZEFT_VENDOR_PAGE_MIMAKI "https://mimaki.com/download/" CACHE STRING "Mimaki driver page")
set(ZEFT_VENDOR_PAGE_GCC "https://www.gccworld.com/" CACHE STRING "GCC home page")
set(ZEFT_BILLING_HOST "yoomoney.ru" CACHE STRING
    "The payment provider's checkout host, the one host open_billing_url may open")

# An origin is "https://host[:port]" and nothing more.
foreach(var ZEFT_UPDATE_HOST ZEFT_SERVICE_ORIGIN)
  if(NOT "${${var}}" MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "${var} must be an https origin such as https://example.com, not '${${var}}'")
  endif()
endforeach()
if(NOT ZEFT_GATEWAY_URL MATCHES "^https://([A-Za-z0-9.-]+(:[0-9]+)?)(/.*)?$")
  message(FATAL_ERROR "ZEFT_GATEWAY_URL must be an https address, not '${ZEFT_GATEWAY_URL}'")
endif()
set(ZEFT_GATEWAY_AUTHORITY "${CMAKE_MATCH_1}")
if(NOT ZEFT_APP_IDENTIFIER MATCHES "^[A-Za-z][A-Za-z0-9-]*(\\.[A-Za-z][A-Za-z0-9-]*)+$")
  message(FATAL_ERROR "ZEFT_APP_IDENTIFIER must be a reverse-domain name, not '${ZEFT_APP_IDENTIFIER}'")
endif()
if(NOT ZEFT_BILLING_HOST MATCHES "^[a-z0-9.-]+$")
  message(FATAL_ERROR "ZEFT_BILLING_HOST must be a lower-case host name, not '${ZEFT_BILLING_HOST}'")
endif()
string(LENGTH "${ZEFT_UPDATER_PUBKEY}" _zeft_pubkey_length)
if(NOT _zeft_pubkey_length EQUAL 152)
  message(FATAL_ERROR "ZEFT_UPDATER_PUBKEY must be the 152-character Base64 form of a minisign public key file")
endif()
foreach(var ZEFT_ANYDESK_PAGE ZEFT_VENDOR_PAGE_GRAPHTEC ZEFT_VENDOR_PAGE_ROLAND ZEFT_VENDOR_PAGE_SUMMA
            ZEFT_VENDOR_PAGE_MIMAKI ZEFT_VENDOR_PAGE_GCC)
  if(NOT "${${var}}" MATCHES "^https://[^ \"\\\\]+$")
    message(FATAL_ERROR "${var} must be an https address, not '${${var}}'")
  endif()
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in
               ${CMAKE_BINARY_DIR}/generated/config/build_settings.hpp @ONLY)
target_include_directories(zeft_cutter_lib PUBLIC ${CMAKE_BINARY_DIR}/generated)
