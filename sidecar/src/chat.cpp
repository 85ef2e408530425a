/*
 * Reads OpenAI-style chat-completion request bodies into a ChatRequest and builds the matching
 * answer JSON. parse_chat_request checks the messages first and then each optional setting,
 * returning the first problem as text instead of a request. A ChatAnswer is made once per answer
 * and fixes its id and creation time. A non-streamed reply uses complete. A streamed one sends
 * role_chunk, then text_chunk for each piece, then final_chunk with the finish reason and token
 * usage, all under that id, each wrapped by sse_event.
 */
#include "chat.hpp"

#include <chrono>
#include <random>

namespace nuvo::llm {
namespace {

// Used when the request gives neither max_tokens nor max_completion_tokens; larger requests are
// clamped to kMaxMaxTokens rather than refused.
constexpr int kDefaultMaxTokens = 512;
constexpr int kMaxMaxTokens = 4096;
constexpr std::size_t kMaxMessages = 256;

// "content" is a string, or a list of parts of which the text parts count.
std::optional<std::string> content_text(const nlohmann::json& content) {
  if (content.is_string()) return content.get<std::string>();
  if (content.is_null()) return std::string();
  // Null counts as empty text; anything other than a string, null or list is an error.
  if (!content.is_array()) return std::nullopt;
  std::string text;
  for (const auto& part : content) {
    // A part that is not an object fails the whole message, while object parts of other types are
    // skipped. Example: [{"type":"text","text":"Hi
    // "},{"type":"image_url"},{"type":"text","text":"there"}] gives "Hi there".
    if (!part.is_object()) return std::nullopt;
    auto type = part.find("type");
    auto value = part.find("text");
    if (type != part.end() && *type == "text" && value != part.end() && value->is_string()) text += value->get<std::string>();
  }
  return text;
}

}  // namespace

std::variant<ChatRequest, std::string> parse_chat_request(std::string_view body) {
  auto doc = nlohmann::json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::string("the body must be a JSON object");
  ChatRequest request;
  auto& g = request.generation;

  auto messages = doc.find("messages");
  if (messages == doc.end() || !messages->is_array() || messages->empty()) return std::string("messages must be a non-empty list");
  if (messages->size() > kMaxMessages) return std::string("too many messages");
  for (const auto& m : *messages) {
    if (!m.is_object()) return std::string("each message must be an object");
    auto role = m.find("role");
    if (role == m.end() || !role->is_string() || role->get<std::string>().empty()) return std::string("each message needs a role");
    auto content = m.find("content");
    // A message with no content key is accepted with empty text.
    auto text = content == m.end() ? std::optional<std::string>("") : content_text(*content);
    if (!text) return std::string("message content must be text");
    g.messages.push_back({role->get<std::string>(), std::move(*text)});
  }

  // Treats a null value like an absent field, so "temperature": null keeps the default.
  auto number = [&](const char* field) -> const nlohmann::json* {
    auto it = doc.find(field);
    return it == doc.end() || it->is_null() ? nullptr : &*it;
  };
  g.max_tokens = kDefaultMaxTokens;
  // Both names are read in this order, so when both are present max_completion_tokens wins. A
  // value of 10000 becomes 4096, and 0 is refused.
  for (const char* field : {"max_tokens", "max_completion_tokens"}) {
    if (auto* v = number(field)) {
      if (!v->is_number_integer() || v->get<long long>() < 1) return std::string(field) + " must be a positive integer";
      g.max_tokens = static_cast<int>(std::min<long long>(v->get<long long>(), kMaxMaxTokens));
    }
  }
  if (auto* v = number("temperature")) {
    if (!v->is_number() || v->get<double>() < 0 || v->get<double>() > 2) return std::string("temperature must be from 0 to 2");
    // Left unset when absent, so the GenerationRequest default applies.
    g.temperature = v->get<float>();
  }
  if (auto* v = number("top_p")) {
    if (!v->is_number() || v->get<double>() <= 0 || v->get<double>() > 1) return std::string("top_p must be above 0 and at most 1");
    g.top_p = v->get<float>();
  }
  if (auto* v = number("seed")) {
    if (!v->is_number_integer()) return std::string("seed must be an integer");
    // Converted modulo 2^32, so -1 becomes 4294967295 and 2^32 + 5 becomes 5.
    g.seed = static_cast<std::uint32_t>(v->get<long long>());
  }
  if (auto* v = number("stream")) {
    if (!v->is_boolean()) return std::string("stream must be true or false");
    request.stream = v->get<bool>();
  }
  if (auto* v = number("response_format")) {
    auto type = v->is_object() ? v->find("type") : v->end();
    if (!v->is_object() || type == v->end() || !type->is_string()) return std::string("response_format needs a type");
    // "text" is accepted but changes nothing; only json_object turns on the JSON grammar.
    if (*type == "json_object") g.json_object = true;
    else if (*type != "text") return std::string("response_format type must be text or json_object");
  }
  return request;
}

ChatAnswer::ChatAnswer() {
  // One generator per thread, seeded once from random_device, so ids for concurrent answers need
  // no lock.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char id[32];
  // "chatcmpl-" plus 16 hex digits is 25 characters, well inside the 32-byte buffer.
  std::snprintf(id, sizeof id, "chatcmpl-%016llx", static_cast<unsigned long long>(random()));
  id_ = id;
  created_ = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// total_tokens is the sum computed here, e.g. 120 prompt and 30 completion tokens report 150.
nlohmann::json ChatAnswer::complete(const std::string& text, const GenerationResult& result) const {
  return {
      {"id", id_},
      {"object", "chat.completion"},
      {"created", created_},
      {"model", "nuvo-local"},
      {"choices", {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", text}}}, {"finish_reason", result.finish_reason}}}},
      {"usage",
       {{"prompt_tokens", result.prompt_tokens},
        {"completion_tokens", result.completion_tokens},
        {"total_tokens", result.prompt_tokens + result.completion_tokens}}},
  };
}

nlohmann::json ChatAnswer::chunk(nlohmann::json delta, nlohmann::json finish_reason) const {
  return {
      {"id", id_},
      {"object", "chat.completion.chunk"},
      {"created", created_},
      {"model", "nuvo-local"},
      {"choices", {{{"index", 0}, {"delta", std::move(delta)}, {"finish_reason", std::move(finish_reason)}}}},
  };
}

nlohmann::json ChatAnswer::role_chunk() const { return chunk({{"role", "assistant"}}, nullptr); }

nlohmann::json ChatAnswer::text_chunk(std::string_view text) const { return chunk({{"content", std::string(text)}}, nullptr); }

nlohmann::json ChatAnswer::final_chunk(const GenerationResult& result) const {
  // The last chunk has an empty delta, carries the finish reason and is the only chunk with usage.
  auto j = chunk(nlohmann::json::object(), result.finish_reason);
  j["usage"] = {{"prompt_tokens", result.prompt_tokens},
                {"completion_tokens", result.completion_tokens},
                {"total_tokens", result.prompt_tokens + result.completion_tokens}};
  return j;
}

// Compact output; invalid UTF-8 in strings is replaced instead of making dump throw.
std::string dump(const nlohmann::json& value) { return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// Each event is one data line followed by a blank line.
std::string sse_event(const nlohmann::json& data) { return "data: " + dump(data) + "\n\n"; }

nlohmann::json error_body(std::string_view message, std::string_view type) {
  // The message goes both into the OpenAI-style error object and into a top-level detail field.
  return {{"error", {{"message", std::string(message)}, {"type", std::string(type)}}}, {"detail", std::string(message)}};
}

}  // namespace nuvo::llm
