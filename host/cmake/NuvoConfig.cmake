# A release must never talk to a remote service in the clear; loopback is the only
# place a plain-http origin is allowed (devservice during development and tests).
function(nuvo_check_service_origin origin)
  if(NOT origin MATCHES "^(https?)://([^/:]+|\\[[0-9a-fA-F:]+\\])(:[0-9]+)?$")
    message(FATAL_ERROR "NUVO_SERVICE_ORIGIN must be scheme://host[:port] with no path, got '${origin}'")
  endif()
  set(scheme "${CMAKE_MATCH_1}")
  set(host "${CMAKE_MATCH_2}")
  if(scheme STREQUAL "http" AND NOT host MATCHES "^(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])$")
    message(FATAL_ERROR "NUVO_SERVICE_ORIGIN '${origin}' is not on loopback, so it must use https")
  endif()
endfunction()
