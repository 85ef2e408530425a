# The update channel: where the program looks for new releases, whose signature it trusts,
# and the library that downloads, verifies and installs them.
set(NUVO_UPDATE_ENDPOINT "https://nuvo.example/downloads/desktop/latest.json" CACHE STRING
    "The one update manifest address: https:// + the public web host + /downloads/desktop/latest.json")
set(NUVO_UPDATE_PUBKEY "" CACHE STRING
    "Base64 of the release signer's two-line minisign public key file (empty: updates are refused)")
set(NUVO_UPDATE_CA_FILE "" CACHE FILEPATH
    "Test builds only: a PEM file of extra trusted certificates for a loopback update server")

if(NOT NUVO_UPDATE_ENDPOINT MATCHES "^[A-Za-z][A-Za-z0-9+.-]*://[^\"\\\\ ]+$")
  message(FATAL_ERROR "NUVO_UPDATE_ENDPOINT must be an absolute address, got '${NUVO_UPDATE_ENDPOINT}'")
endif()
if(NOT NUVO_UPDATE_PUBKEY MATCHES "^[A-Za-z0-9+/=]*$")
  message(FATAL_ERROR "NUVO_UPDATE_PUBKEY must be Base64 text")
endif()
# A release that trusts an extra certificate could be handed a forged update.
if(NUVO_UPDATE_CA_FILE AND NOT NUVO_TEST_HOOKS)
  message(FATAL_ERROR "NUVO_UPDATE_CA_FILE is only allowed in test builds (NUVO_TEST_HOOKS=ON)")
endif()
if(NUVO_UPDATE_CA_FILE MATCHES "[\"\\\\]")
  message(FATAL_ERROR "NUVO_UPDATE_CA_FILE must not contain quotes or backslashes")
endif()
# The generated header was first written before these settings existed; write it again
# now that they do (same input, same output, so nothing else changes).
configure_file(cmake/nuvo_config.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/nuvo_config.h @ONLY)

find_package(CURL REQUIRED)
find_package(LibArchive REQUIRED)
find_package(nlohmann_json REQUIRED)

add_library(nuvo_update STATIC
  src/update/messages.cpp
  src/update/config.cpp
  src/update/minisign.cpp
  src/update/manifest.cpp
  src/update/fetch.cpp
  src/update/archive.cpp
  src/update/install.cpp
  src/update/updater.cpp
  src/update/commands.cpp
)
target_link_libraries(nuvo_update PUBLIC nuvo_core CURL::libcurl LibArchive::LibArchive nlohmann_json::nlohmann_json)

# ---- Tests ---------------------------------------------------------------------------------
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
add_executable(host_update_tests
  tests/update_manifest_test.cpp
  tests/update_minisign_test.cpp
  tests/update_archive_test.cpp
  tests/update_channel_test.cpp
)
target_link_libraries(host_update_tests PRIVATE nuvo_update GTest::gtest_main)
# The loopback server and the release script the channel tests run.
target_compile_definitions(host_update_tests PRIVATE
  NUVO_SOURCE_ROOT="${CMAKE_CURRENT_SOURCE_DIR}/.."
  NUVO_UPDATE_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/update")
gtest_discover_tests(host_update_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
