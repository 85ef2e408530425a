// The loopback HTTP protocol the web client's offline assistant speaks.
#pragma once

#include <string>

namespace httplib {
class Server;
}

namespace nuvo::llm {

class Engine;
class ModelSetup;

struct ApiContext {
  Engine& engine;
  ModelSetup& setup;
  std::string origin;  // the one page origin allowed to call us
};

void install_routes(httplib::Server& server, const ApiContext& context);

// Whether a request may be served: no Origin (a local program) or exactly ours, and a Host
// naming the loopback interface (a page that rebinds its own name to 127.0.0.1 is refused).
bool request_allowed(const std::string& origin_header, bool has_origin, const std::string& host_header, const std::string& our_origin);

}  // namespace nuvo::llm
