// Everything the host is configured with, fixed when it is built.
#pragma once
#include <string>
#include <string_view>

namespace nuvo::config {

struct Identity {
  std::string_view product_name = "Nuvo";
  std::string_view package_name = "nuvo-desktop";
  std::string_view version = "1.1.1";
  std::string_view description = "Nuvo Desktop — offline-capable behavioral-health EHR";
  // Names the per-user application data directory.
  std::string_view identifier = "app.nuvo.desktop";
};

struct WindowConfig {
  std::string_view label = "main";
  std::string_view content = "index.html";
  std::string_view title = "Nuvo";
  int width = 1440, height = 900;
  int min_width = 1024, min_height = 700;
  bool fullscreen = false;
};

inline constexpr std::string_view kScheme = "nuvo";
inline constexpr std::string_view kOrigin = "nuvo://localhost";

// The program shipped beside the executable as the local model server.
inline constexpr std::string_view kSidecarProgram = "nuvo-llm-server";

// The desktop's opener for web addresses, found through the executable search path.
inline constexpr std::string_view kExternalOpener = "xdg-open";

struct BuildSettings {
  std::string_view service_origin;  // scheme://host[:port] of the remote service
  std::string_view font_stylesheet_origin;
  std::string_view font_file_origin;
  std::string_view speech_host;
  bool test_hooks;
  // The local model server runs beside the host, so the page may reach its loopback origin.
  bool local_model;
};

// Where the client reaches the local model server.
inline constexpr std::string_view kLocalModelOrigin = "http://127.0.0.1:8765";

BuildSettings build_settings();

// The configured content security policy, directives in their fixed order.
std::string content_security_policy(const BuildSettings& settings);

}  // namespace nuvo::config
