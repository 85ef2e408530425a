// The OpenAI-compatible chat-completions body: reading requests, writing answers and chunks.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine.hpp"

namespace nuvo::llm {

struct ChatRequest {
  GenerationRequest generation;
  bool stream = false;
};

// The request, or what is wrong with it (for a 400 answer).
std::variant<ChatRequest, std::string> parse_chat_request(std::string_view body);

// The pieces of one answer; ids and the creation time are fixed per answer.
class ChatAnswer {
 public:
  ChatAnswer();
  nlohmann::json complete(const std::string& text, const GenerationResult& result) const;
  nlohmann::json role_chunk() const;
  nlohmann::json text_chunk(std::string_view text) const;
  nlohmann::json final_chunk(const GenerationResult& result) const;

 private:
  nlohmann::json chunk(nlohmann::json delta, nlohmann::json finish_reason) const;
  std::string id_;
  long long created_;
};

// One server-sent event; text that is not valid UTF-8 is replaced, never thrown on.
std::string sse_event(const nlohmann::json& data);
std::string dump(const nlohmann::json& value);

nlohmann::json error_body(std::string_view message, std::string_view type);

}  // namespace nuvo::llm
