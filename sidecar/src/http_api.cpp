/*
 * Serves the loopback HTTP API through cpp-httplib. A pre-routing handler sees every request
 * first: it checks Origin and Host, answers CORS preflights and refuses oversized bodies before
 * any route runs. The routes then report health and setup status, select or import a model through
 * ModelSetup, and answer chat completions from the Engine. The server's payload limit is raised to
 * the model-file ceiling so the import route can stream huge files, while body_too_large holds
 * every other route to kMaxBody. Route lambdas keep a pointer to the ApiContext, so the context
 * must outlive the server.
 */
#include "http_api.hpp"

#include <cpp-httplib/httplib.h>

#include <algorithm>
#include <optional>

#include "chat.hpp"
#include "engine.hpp"
#include "setup.hpp"

namespace nuvo::llm {
namespace {

// 4 << 20 is 4 MiB (4,194,304 bytes), the body limit for every route except import.
constexpr std::size_t kMaxBody = 4 << 20;
// A model file may be tens of gigabytes; only its own route takes a body past kMaxBody.
constexpr std::uint64_t kMaxModelFile = 256ull << 30;
constexpr const char* kImportPath = "/nuvo/models/import";

// Accepts the header only as 1 to 15 ASCII digits. Fifteen digits stay far below 2^64, so stoull
// cannot throw out_of_range. A missing header, a sign, a space or "12abc" gives nullopt.
std::optional<std::uint64_t> content_length(const httplib::Request& req) {
  auto text = req.get_header_value("Content-Length");
  if (text.empty() || text.size() > 15 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoull(text);
}

// Bodies past the small limit are refused before they are read, except a model file's.
bool body_too_large(const httplib::Request& req) {
  // The import route checks its own length against kMaxModelFile.
  if (req.path == kImportPath) return false;
  // With no Content-Length, a chunked body is refused because its size cannot be known before
  // reading. A request with neither header has no body and passes.
  if (!req.has_header("Content-Length")) return req.has_header("Transfer-Encoding");
  auto length = content_length(req);
  // A Content-Length that cannot be read counts as too large, so "12abc" is refused rather than
  // let through.
  return !length || *length > kMaxBody;
}

void send_json(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_content(dump(body), "application/json");
}

// Drops the port: "localhost:8765" becomes "localhost" and "[::1]:8765" becomes "[::1]", brackets
// kept. An unclosed bracket returns the whole text, which then matches no loopback name.
std::string host_name(const std::string& host) {
  if (host.starts_with('[')) {
    auto end = host.find(']');
    return end == std::string::npos ? host : host.substr(0, end + 1);
  }
  return host.substr(0, host.find(':'));
}

// Validates the body, then answers either as one JSON document or as a server-sent event stream,
// depending on the request's stream flag.
void chat_completions(const ApiContext& ctx, const httplib::Request& req, httplib::Response& res) {
  auto parsed = parse_chat_request(req.body);
  if (auto* why = std::get_if<std::string>(&parsed)) {
    send_json(res, 400, error_body(*why, "invalid_request_error"));
    return;
  }
  auto request = std::get<ChatRequest>(std::move(parsed));
  // Checked before generating so a request made while the model loads gets 503 at once. generate
  // still reports not_loaded if the model goes away in between.
  if (!ctx.engine.loaded()) {
    send_json(res, 503, error_body("The local model is not loaded yet.", "model_not_ready"));
    return;
  }

  // Non-streaming: the pieces are collected into one string, and the status is chosen only after
  // generation ends.
  if (!request.stream) {
    std::string text;
    auto result = ctx.engine.generate(request.generation, [&](std::string_view piece) {
      text += piece;
      return true;
    });
    using Status = GenerationResult::Status;
    switch (result.status) {
      case Status::ok: send_json(res, 200, ChatAnswer().complete(text, result)); return;
      case Status::not_loaded: send_json(res, 503, error_body("The local model is not loaded yet.", "model_not_ready")); return;
      case Status::too_long: send_json(res, 400, error_body(result.error, "invalid_request_error")); return;
      case Status::failed: send_json(res, 500, error_body(result.error, "server_error")); return;
    }
    return;
  }

  // Streaming: the status line is sent before any token exists, so errors from here on can only be
  // events.
  res.set_header("Cache-Control", "no-cache");
  // The provider lambda is stored in the response and runs after this function returns. The
  // request is therefore moved into shared ownership and the engine taken by pointer, and that
  // engine must outlive the response.
  auto generation = std::make_shared<GenerationRequest>(std::move(request.generation));
  Engine* engine = &ctx.engine;
  // The offset is ignored because one call writes the whole stream and then calls done().
  // Returning false when even the role chunk cannot be written ends the connection.
  res.set_chunked_content_provider("text/event-stream", [engine, generation](std::size_t, httplib::DataSink& sink) {
    ChatAnswer answer;
    // A write fails once the client has gone. The false this returns from on_text then stops
    // generation early.
    auto write = [&](const std::string& event) { return sink.is_writable() && sink.write(event.data(), event.size()); };
    if (!write(sse_event(answer.role_chunk()))) return false;
    auto result = engine->generate(*generation, [&](std::string_view piece) { return write(sse_event(answer.text_chunk(piece))); });
    // The status line has gone out: a failure now travels as an error event.
    if (result.status != GenerationResult::Status::ok) {
      // not_loaded has no error text of its own, so it gets a fixed message. The other statuses
      // carry result.error, which stays alive through the write below.
      const char* message = result.status == GenerationResult::Status::not_loaded ? "The local model is not loaded yet." : result.error.c_str();
      write(sse_event(error_body(message, "server_error")));
    } else {
      write(sse_event(answer.final_chunk(result)));
    }
    // The closing [DONE] line follows every stream, whether it ended in an answer or an error
    // event.
    write("data: [DONE]\n\n");
    sink.done();
    return true;
  });
}

}  // namespace

// An absent Origin passes, but a present one must equal our_origin exactly, so an empty Origin
// header is refused. The Host is compared by name only, so "localhost:9999" is allowed on any
// port.
bool request_allowed(const std::string& origin_header, bool has_origin, const std::string& host_header, const std::string& our_origin) {
  if (has_origin && origin_header != our_origin) return false;
  auto host = host_name(host_header);
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

void install_routes(httplib::Server& server, const ApiContext& context) {
  const ApiContext* ctx = &context;
  // This raises the limit for every route; body_too_large is what keeps the other routes small.
  server.set_payload_max_length(kMaxModelFile);

  // The order is deliberate: origin and host first, then CORS headers, the size check and the
  // preflight. A refused origin gets no Access-Control-Allow-Origin header.
  server.set_pre_routing_handler([ctx](const httplib::Request& req, httplib::Response& res) {
    bool has_origin = req.has_header("Origin");
    std::string origin = req.get_header_value("Origin");
    if (!request_allowed(origin, has_origin, req.get_header_value("Host"), ctx->origin)) {
      send_json(res, 403, error_body("This origin may not use the local model server.", "forbidden"));
      return httplib::Server::HandlerResponse::Handled;
    }
    if (has_origin) {
      res.set_header("Access-Control-Allow-Origin", ctx->origin);
      res.set_header("Vary", "Origin");
    }
    // Preflights carry no body, so they skip the size check.
    if (req.method != "OPTIONS" && body_too_large(req)) {
      send_json(res, 413, error_body("The request is too large.", "invalid_request_error"));
      return httplib::Server::HandlerResponse::Handled;
    }
    // Preflights are answered here and never reach a route; only GET and POST are offered.
    if (req.method == "OPTIONS") {
      res.status = 204;
      res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", "Content-Type");
      res.set_header("Access-Control-Max-Age", "600");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server.Get("/health", [ctx](const httplib::Request&, httplib::Response& res) {
    send_json(res, 200, {{"status", "ok"}, {"model_loaded", ctx->engine.loaded()}});
  });

  server.Get("/nuvo/status", [ctx](const httplib::Request&, httplib::Response& res) { send_json(res, 200, ctx->setup.status()); });

  server.Post("/nuvo/models/select", [ctx](const httplib::Request& req, httplib::Response& res) {
    // Parses without exceptions. Invalid JSON yields a discarded value that is not an object, so
    // it falls into the 400 below.
    auto doc = nlohmann::json::parse(req.body, nullptr, false);
    auto key = doc.is_object() ? doc.find("model_key") : doc.end();
    if (!doc.is_object() || key == doc.end() || !key->is_string() || key->get<std::string>().empty()) {
      send_json(res, 400, {{"detail", "model_key is required."}});
      return;
    }
    auto answer = ctx->setup.select(key->get<std::string>());
    send_json(res, answer.http_status, answer.body);
  });

  // The ContentReader form streams the body to import_file instead of buffering it in req.body.
  server.Post(kImportPath, [ctx](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content) {
    auto size = content_length(req);
    if (!size) {
      send_json(res, 411, {{"detail", "The file's size must be sent with it."}});
      return;
    }
    if (*size > kMaxModelFile) {
      send_json(res, 413, {{"detail", "This file is too large to be a model this computer can run."}});
      return;
    }
    // Bridges the two readers: each chunk httplib delivers goes to import_file's sink, and a false
    // from the sink stops reading.
    auto answer = ctx->setup.import_file(req.get_param_value("name"), *size, [&](const auto& sink) {
      return content([&](const char* data, std::size_t n) { return sink(data, n); });
    });
    send_json(res, answer.http_status, answer.body);
  });

  server.Post("/v1/chat/completions", [ctx](const httplib::Request& req, httplib::Response& res) { chat_completions(*ctx, req, res); });

  // Writes a JSON error body only where none was set, so bodies already set, such as the
  // pre-routing 413, are kept.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) send_json(res, res.status, error_body(httplib::status_message(res.status), "error"));
  });
  // Any exception that escapes a handler becomes a generic 500; its message is not passed on.
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    send_json(res, 500, error_body("internal error", "server_error"));
  });
}

}  // namespace nuvo::llm
