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
set(SORVANELLE_UPDATE_HOST "${_update_host}" CACHE STRING
    "Host of the update endpoint https://<host>/updater/latest.json")
# The public half of the update-signing key (a minisign public-key file, base64).
# Only public keys are ever committed; a release sets its own.
set(SORVANELLE_UPDATE_PUBLIC_KEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDhGMTE1RUFCOEMxRjdENzAKUldSd2ZSK01xMTRSajJWU0psOWw2dU1YcEpsMmNsUStQTEVHRTE0anVBcTBBZTh5TTdBakM3NHoK"
    CACHE STRING "Minisign public key of the updater, base64 of the public-key file (152 characters)")

# Used for a hysteria2 link that asks for obfuscation but names no password;
# the vendor's servers expect this value.
set(SORVANELLE_HYSTERIA2_DEFAULT_OBFS_PASSWORD "SorvanelleVeil_4qT8w3" CACHE STRING
    "Obfuscation password of hysteria2 links that ask for obfuscation without one")

string(LENGTH "${SORVANELLE_UPDATE_PUBLIC_KEY}" _key_length)
if(NOT _key_length EQUAL 152)
  message(FATAL_ERROR "SORVANELLE_UPDATE_PUBLIC_KEY must be 152 characters, got ${_key_length}")
endif()

set(SORVANELLE_VERSION "${PROJECT_VERSION}")
set(SORVANELLE_GENERATED_INCLUDE "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in"
               "${SORVANELLE_GENERATED_INCLUDE}/build_settings.h" @ONLY)
