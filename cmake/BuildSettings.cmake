# Everything the vendor or the release supplies, as cache variables with
# documented defaults. They end up in one generated header, build_settings.h.
# Test builds use test values (".test" hosts) so that no test can reach a
# real vendor host.

set(SORVANELLE_APP_IDENTIFIER "com.sorvanelle.vpn" CACHE STRING
    "Reverse-domain application identifier; names the per-user application data folder")
if(SORVANELLE_TEST_BUILD)
  set(_web_domain "sorvanelle.test")
  set(_update_host "updates.sorvanelle.test")
else()
  set(_web_domain "sorvanelle.com")
  set(_update_host "updates.sorvanelle.com")
endif()
set(SORVANELLE_VENDOR_WEB_DOMAIN "${_web_domain}" CACHE STRING
    "The vendor's web domain; its https origin and subdomains may serve images to the page")
if(SORVANELLE_TEST_BUILD)
  set(_account_host "account.sorvanelle.test")
else()
  set(_account_host "account.sorvanelle.com")
endif()
set(SORVANELLE_ACCOUNT_HOST "${_account_host}" CACHE STRING
    "Host of the vendor's account service (Telegram sign-in and profiles), reached over https")
set(SORVANELLE_UPDATE_HOST "${_update_host}" CACHE STRING
    "Host of the update endpoint https://<host>/updater/latest.json")
# The public half of the update-signing key (a minisign public-key file, base64).
# Only public keys are ever committed; a release sets its own.
set(SORVANELLE_UPDATE_PUBLIC_KEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDhGMTE1RUFCOEMxRjdENzAKUldSd2ZSK01xMTRSajJWU0psOWw2dU1YcEpsMmNsUStQTEVHRTE0anVBcTBBZTh5TTdBakM3NHoK"
    CACHE STRING "Minisign public key of the updater, base64 of the public-key file (152 characters)")

# The updater refuses a package above this size while it downloads it, so a
# broken or hostile update host cannot fill the memory.
set(SORVANELLE_UPDATE_MAX_PACKAGE_MIB "256" CACHE STRING
    "Largest update package the updater downloads, in MiB")
if(NOT SORVANELLE_UPDATE_MAX_PACKAGE_MIB MATCHES "^[1-9][0-9]*$" OR SORVANELLE_UPDATE_MAX_PACKAGE_MIB GREATER 4096)
  message(FATAL_ERROR "SORVANELLE_UPDATE_MAX_PACKAGE_MIB must be a whole number of MiB from 1 to 4096, got '${SORVANELLE_UPDATE_MAX_PACKAGE_MIB}'")
endif()

# Used for a hysteria2 link that asks for obfuscation but names no password;
# the vendor's servers expect this value.
set(SORVANELLE_HYSTERIA2_DEFAULT_OBFS_PASSWORD "SorvanelleVeil_4qT8w3" CACHE STRING
    "Obfuscation password of hysteria2 links that ask for obfuscation without one")

string(LENGTH "${SORVANELLE_UPDATE_PUBLIC_KEY}" _key_length)
if(NOT _key_length EQUAL 152)
  message(FATAL_ERROR "SORVANELLE_UPDATE_PUBLIC_KEY must be 152 characters, got ${_key_length}")
endif()

# The core manifest: the size in bytes and the SHA-256 digest of each core
# program this build ships. A core program is started only when its file
# matches its entry, so a release must name the files it ships. An entry left
# empty accepts no file of that name. Test builds describe a test fixture
# unless told otherwise.
set(SORVANELLE_CORE_MANIFEST_MIHOMO_SIZE "" CACHE STRING "Size in bytes of the shipped mihomo.exe")
set(SORVANELLE_CORE_MANIFEST_MIHOMO_SHA256 "" CACHE STRING
    "SHA-256 of the shipped mihomo.exe, 64 hexadecimal characters")
set(SORVANELLE_CORE_MANIFEST_XRAY_SIZE "" CACHE STRING "Size in bytes of the shipped xray.exe (empty: none)")
set(SORVANELLE_CORE_MANIFEST_XRAY_SHA256 "" CACHE STRING
    "SHA-256 of the shipped xray.exe, 64 hexadecimal characters (empty: none)")
set(SORVANELLE_CORE_MANIFEST_SINGBOX_SIZE "" CACHE STRING
    "Size in bytes of the shipped sing-box.exe (empty: none)")
set(SORVANELLE_CORE_MANIFEST_SINGBOX_SHA256 "" CACHE STRING
    "SHA-256 of the shipped sing-box.exe, 64 hexadecimal characters (empty: none)")

include("${CMAKE_CURRENT_LIST_DIR}/CoreManifestEntry.cmake")
set(SORVANELLE_GENERATED_INCLUDE "${CMAKE_BINARY_DIR}/generated")
set(SORVANELLE_CORE_MANIFEST_HEADER "${SORVANELLE_GENERATED_INCLUDE}/core_manifest_mihomo.h")
set(SORVANELLE_CORE_MANIFEST_FROM_STAND_IN OFF)
set(_core_mihomo_size "${SORVANELLE_CORE_MANIFEST_MIHOMO_SIZE}")
set(_core_mihomo_sha256 "${SORVANELLE_CORE_MANIFEST_MIHOMO_SHA256}")
if(_core_mihomo_size STREQUAL "" AND _core_mihomo_sha256 STREQUAL "")
  if(SORVANELLE_TEST_BUILD AND NOT SORVANELLE_FUZZ)
    # Test builds accept the stand-in core of tests/stand_ins/core: its entry is
    # written when the stand-in has been built (see the top-level CMakeLists).
    set(SORVANELLE_CORE_MANIFEST_FROM_STAND_IN ON)
  elseif(SORVANELLE_TEST_BUILD)
    # The fuzz build runs no core; a committed file stands for one.
    set(_core_fixture "${PROJECT_SOURCE_DIR}/tests/fixtures/core/mihomo-stand-in.bin")
    file(SIZE "${_core_fixture}" _core_mihomo_size)
    file(SHA256 "${_core_fixture}" _core_mihomo_sha256)
  else()
    message(FATAL_ERROR
      "A release build must name the core program it ships: set "
      "SORVANELLE_CORE_MANIFEST_MIHOMO_SIZE and SORVANELLE_CORE_MANIFEST_MIHOMO_SHA256 "
      "to the size and SHA-256 of the mihomo.exe that goes into resources/bin")
  endif()
endif()

function(sorvanelle_core_manifest_entry name size sha256)
  if(size STREQUAL "" AND sha256 STREQUAL "")
    set(size 0)
    set(masked "")
  else()
    if(NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SORVANELLE_CORE_MANIFEST_${name}_SIZE must be a number of bytes, got '${size}'")
    endif()
    if(NOT sha256 MATCHES "^[0-9a-fA-F]+$")
      message(FATAL_ERROR "SORVANELLE_CORE_MANIFEST_${name}_SHA256 must be 64 hexadecimal characters, got '${sha256}'")
    endif()
    string(LENGTH "${sha256}" length)
    if(NOT length EQUAL 64)
      message(FATAL_ERROR "SORVANELLE_CORE_MANIFEST_${name}_SHA256 must be 64 hexadecimal characters, got ${length}")
    endif()
    sorvanelle_masked_digest(masked "${sha256}")
  endif()
  set(SORVANELLE_CORE_${name}_SIZE "${size}" PARENT_SCOPE)
  set(SORVANELLE_CORE_${name}_SHA256_MASKED "${masked}" PARENT_SCOPE)
endfunction()
if(NOT SORVANELLE_CORE_MANIFEST_FROM_STAND_IN)
  sorvanelle_core_manifest_entry(MIHOMO "${_core_mihomo_size}" "${_core_mihomo_sha256}")
  sorvanelle_write_mihomo_manifest("${SORVANELLE_CORE_MANIFEST_HEADER}" "${_core_mihomo_size}"
                                   "${_core_mihomo_sha256}")
endif()
sorvanelle_core_manifest_entry(XRAY "${SORVANELLE_CORE_MANIFEST_XRAY_SIZE}"
                               "${SORVANELLE_CORE_MANIFEST_XRAY_SHA256}")
sorvanelle_core_manifest_entry(SINGBOX "${SORVANELLE_CORE_MANIFEST_SINGBOX_SIZE}"
                               "${SORVANELLE_CORE_MANIFEST_SINGBOX_SHA256}")

# The core lookup also tries <working folder>/<this>/resources/bin, for test
# runs from a source checkout. Release builds drop that candidate: it would
# make the program's choice depend on the folder it is started from.
if(SORVANELLE_TEST_BUILD)
  set(_core_source_subfolder "src")
else()
  set(_core_source_subfolder "")
endif()
set(SORVANELLE_CORE_SOURCE_SUBFOLDER "${_core_source_subfolder}" CACHE STRING
    "Working-folder subfolder searched for resources/bin/mihomo.exe in test builds (empty: none)")
if(NOT SORVANELLE_TEST_BUILD AND NOT SORVANELLE_CORE_SOURCE_SUBFOLDER STREQUAL "")
  message(FATAL_ERROR "SORVANELLE_CORE_SOURCE_SUBFOLDER is for test builds; a release build leaves it empty")
endif()

set(SORVANELLE_VERSION "${PROJECT_VERSION}")
if(SORVANELLE_TEST_BUILD)
  set(SORVANELLE_TEST_BUILD_VALUE true)
else()
  set(SORVANELLE_TEST_BUILD_VALUE false)
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in"
               "${SORVANELLE_GENERATED_INCLUDE}/build_settings.h" @ONLY)
include("${CMAKE_CURRENT_LIST_DIR}/SubscriptionTexts.cmake")
