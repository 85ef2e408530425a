# The update library (its settings are in update_settings.cmake, read before the
# configuration header is written).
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
  src/update/bridge_glue.cpp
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
target_include_directories(host_update_tests PRIVATE tests)
# The loopback server and the release script the channel tests run.
target_compile_definitions(host_update_tests PRIVATE
  NUVO_SOURCE_ROOT="${CMAKE_CURRENT_SOURCE_DIR}/.."
  NUVO_UPDATE_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/update")
gtest_discover_tests(host_update_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
