# The update channel: where the program looks for new releases and whose signature it
# trusts. Read before the configuration header is written.
set(NUVO_UPDATE_ENDPOINT "https://nuvo.example/downloads/desktop/latest.json" CACHE STRING
    "The one update manifest address: https:// + the public web host + /downloads/desktop/latest.json")
set(NUVO_UPDATE_PUBKEY "" CACHE STRING
    "Base64 of the release signer's two-line minisign public key file (empty: updates are refused)")
set(NUVO_UPDATE_CA_FILE "" CACHE FILEPATH
    "Test builds only: a PEM file of extra trusted certificates for a loopback update server")

# A test build given no signer of its own gets a loopback channel made for it in its build
# directory: a signing key pair (the secret key stays there; the window tests sign
# releases with it) and a certificate for 127.0.0.1 that only this build trusts. The port
# is fixed because the endpoint is compiled in. Made once, kept across reconfigures.
set(NUVO_UPDATE_TEST_CHANNEL_DIR "")
if(NUVO_TEST_HOOKS AND NUVO_UPDATE_PUBKEY STREQUAL "" AND NUVO_UPDATE_CA_FILE STREQUAL "")
  set(NUVO_UPDATE_TEST_PORT 8790 CACHE STRING "Test builds: loopback port of the update channel the window tests serve")
  set(dir ${CMAKE_BINARY_DIR}/update-test)
  file(MAKE_DIRECTORY ${dir})
  find_program(NUVO_MINISIGN minisign)
  find_program(NUVO_OPENSSL openssl)
  if(NOT NUVO_MINISIGN OR NOT NUVO_OPENSSL)
    message(FATAL_ERROR "A test build makes its own update signing key and certificate with minisign and openssl; "
                        "install them (scripts/setup does) or set NUVO_UPDATE_PUBKEY")
  endif()
  if(NOT EXISTS ${dir}/signer.pub OR NOT EXISTS ${dir}/signer.key)
    file(REMOVE ${dir}/signer.pub ${dir}/signer.key)
    execute_process(COMMAND ${NUVO_MINISIGN} -G -W -p ${dir}/signer.pub -s ${dir}/signer.key
                    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE why)
    if(failed)
      message(FATAL_ERROR "minisign could not make the test signing key: ${why}")
    endif()
  endif()
  if(NOT EXISTS ${dir}/tls.pem OR NOT EXISTS ${dir}/tls.key)
    execute_process(COMMAND ${NUVO_OPENSSL} req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes
                            -days 3650 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1
                            -keyout ${dir}/tls.key -out ${dir}/tls.pem
                    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE why)
    if(failed)
      message(FATAL_ERROR "openssl could not make the test certificate: ${why}")
    endif()
  endif()
  execute_process(COMMAND base64 -w0 ${dir}/signer.pub OUTPUT_VARIABLE test_pubkey RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not encode ${dir}/signer.pub")
  endif()
  # Plain variables: they stand in for the (still empty) cache entries in this build only.
  set(NUVO_UPDATE_ENDPOINT "https://127.0.0.1:${NUVO_UPDATE_TEST_PORT}/downloads/desktop/latest.json")
  set(NUVO_UPDATE_PUBKEY "${test_pubkey}")
  set(NUVO_UPDATE_CA_FILE "${dir}/tls.pem")
  set(NUVO_UPDATE_TEST_CHANNEL_DIR ${dir})
  message(STATUS "Update channel: loopback test channel ${NUVO_UPDATE_ENDPOINT}, key and certificate in ${dir}")
endif()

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
