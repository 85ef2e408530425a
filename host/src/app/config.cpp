#include "app/config.hpp"

#include "nuvo_config.h"

namespace nuvo::config {

BuildSettings build_settings() {
  return {NUVO_CFG_SERVICE_ORIGIN,   NUVO_CFG_FONT_STYLESHEET_ORIGIN,
          NUVO_CFG_FONT_FILE_ORIGIN, NUVO_CFG_SPEECH_HOST,
          NUVO_TEST_HOOKS != 0,      NUVO_LOCAL_MODEL != 0};
}

std::string content_security_policy(const BuildSettings& s) {
  // The service is reached over its own scheme plus the matching socket scheme: https/wss
  // for a real deployment, http/ws only for a loopback development service.
  std::string_view origin = s.service_origin;
  bool plain = origin.rfind("http://", 0) == 0;
  std::string_view authority = origin.substr(origin.find("://") + 3);
  std::string service = std::string(plain ? "http://" : "https://") + std::string(authority);
  std::string service_ws = std::string(plain ? "ws://" : "wss://") + std::string(authority);
  std::string speech(s.speech_host);

  std::string p;
  p += "default-src 'self'; ";
  // Images come from the client itself (and data: or blob: addresses it makes); no
  // remote host serves any, so none is trusted to.
  p += "img-src 'self' data: blob:; ";
  p += "media-src 'self' blob:; ";
  p += "connect-src 'self' ";
  // Plain http, so only where a local model server is actually shipped to answer there.
  if (s.local_model) (p += kLocalModelOrigin) += ' ';
  p += service + " " + service_ws + " https://" + speech + " wss://" + speech + "; ";
  // No 'unsafe-inline': each served document carries its scripts' nonces and hashes, and a
  // document that had none would otherwise run any inline script injected into it.
  p += "script-src 'self' 'wasm-unsafe-eval'; ";
  p += "style-src 'self' 'unsafe-inline' " + std::string(s.font_stylesheet_origin) + "; ";
  p += "font-src 'self' data: " + std::string(s.font_file_origin) + "; ";
  // Nothing the client does needs plugins, a moved base address or forms posted away.
  p += "object-src 'none'; base-uri 'none'; form-action 'self'";
  return p;
}

}  // namespace nuvo::config
