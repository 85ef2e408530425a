/*
 * Runs chat generation on a local GGUF model through llama.cpp, on the CPU only. Engine owns the
 * loaded model and its context behind one mutex, so load, unload and generate never overlap and a
 * second request waits for the first. generate formats the conversation with the model's chat
 * template, drops old turns until it fits the context and evaluates the prompt in batches. It then
 * samples token by token and hands text to the caller's callback only at UTF-8 character
 * boundaries. make_sampler picks greedy or random sampling, optionally restricted to JSON by a
 * grammar.
 */
#include "engine.hpp"

#include <llama.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "json_grammar.hpp"

namespace nuvo::llm {
namespace {

// The context we keep for each model: enough for the assistant's longest conversations
// (a system prompt, eight turns of up to 2000 characters and the answer), no more.
constexpr std::uint32_t kMaxContext = 8192;
// Serves as both decode batch sizes and as the chunk size for evaluating the prompt, so a
// 1300-token prompt is decoded as 512, 512 and 276 tokens.
constexpr std::uint32_t kBatch = 512;

struct SamplerDeleter {
  void operator()(llama_sampler* s) const { llama_sampler_free(s); }
};
using Sampler = std::unique_ptr<llama_sampler, SamplerDeleter>;

std::string_view canonical_role(std::string_view role) {
  if (role == "system" || role == "assistant") return role;
  // The practice-client simulator speaks as "therapist" to a model playing the "client".
  if (role == "client") return "assistant";
  // Every other role, including "user", "therapist" and unknown ones, goes to the template as the
  // user.
  return "user";
}

bool apply_template(const llama_model* model, const std::vector<ChatMessage>& messages, std::string& prompt) {
  std::vector<llama_chat_message> chat;
  chat.reserve(messages.size());
  // The pointers refer into the messages' strings and into string literals, so chat stays valid
  // only while messages is unchanged.
  for (const auto& m : messages) chat.push_back({canonical_role(m.role).data(), m.content.c_str()});
  const char* tmpl = llama_model_chat_template(model, nullptr);
  std::size_t total = 0;
  // A first guess at the formatted size: the text plus room for each message's markup, doubled.
  // When the library reports needing more, the buffer is grown to that size and formatting runs
  // once more.
  for (const auto& m : messages) total += m.content.size() + 64;
  for (const char* candidate : {tmpl, static_cast<const char*>(nullptr)}) {
    std::vector<char> buffer(total * 2 + 256);
    // The true argument appends the opening of the assistant's turn, so the model continues as the
    // assistant.
    int n = llama_chat_apply_template(candidate, chat.data(), chat.size(), true, buffer.data(), static_cast<int32_t>(buffer.size()));
    if (n > static_cast<int>(buffer.size())) {
      buffer.resize(static_cast<std::size_t>(n));
      n = llama_chat_apply_template(candidate, chat.data(), chat.size(), true, buffer.data(), static_cast<int32_t>(buffer.size()));
    }
    if (n >= 0) {
      prompt.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    if (!candidate) break;  // the model's own template is not one the library knows: fall back to chatml
  }
  return false;
}

std::vector<llama_token> tokenize(const llama_vocab* vocab, const std::string& text) {
  // A negative result means the buffer was too small and gives the needed count, used for a second
  // call; a remaining failure leaves an empty list.
  std::vector<llama_token> tokens(text.size() + 16);
  // The two true flags add the model's special start tokens and let template markers in the text
  // be read as special tokens rather than as plain characters.
  int n = llama_tokenize(vocab, text.data(), static_cast<int32_t>(text.size()), tokens.data(), static_cast<int32_t>(tokens.size()), true, true);
  if (n < 0) {
    tokens.resize(static_cast<std::size_t>(-n));
    n = llama_tokenize(vocab, text.data(), static_cast<int32_t>(text.size()), tokens.data(), static_cast<int32_t>(tokens.size()), true, true);
  }
  tokens.resize(static_cast<std::size_t>(std::max(n, 0)));
  return tokens;
}

std::string piece(const llama_vocab* vocab, llama_token token) {
  char small[64];
  // A negative n gives the size needed, and the piece is converted again into a buffer of that
  // size.
  int n = llama_token_to_piece(vocab, token, small, sizeof small, 0, false);
  if (n >= 0) return std::string(small, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(-n), '\0');
  n = llama_token_to_piece(vocab, token, big.data(), static_cast<int32_t>(big.size()), 0, false);
  big.resize(static_cast<std::size_t>(std::max(n, 0)));
  return big;
}

Sampler make_sampler(const llama_vocab* vocab, const GenerationRequest& request) {
  auto params = llama_sampler_chain_default_params();
  params.no_perf = true;
  Sampler chain(llama_sampler_chain_init(params));
  // The grammar comes first in the chain, so tokens that would break the JSON are ruled out before
  // any other sampler chooses.
  if (request.json_object) llama_sampler_chain_add(chain.get(), llama_sampler_init_grammar(vocab, kJsonGrammar, "root"));
  // A temperature of 0 or less picks the most likely token each time, ignoring top_p and seed.
  if (request.temperature <= 0.0f) {
    llama_sampler_chain_add(chain.get(), llama_sampler_init_greedy());
  } else {
    llama_sampler_chain_add(chain.get(), llama_sampler_init_top_p(request.top_p, 1));
    llama_sampler_chain_add(chain.get(), llama_sampler_init_temp(request.temperature));
    // Without a seed, the library's default seed is used.
    llama_sampler_chain_add(chain.get(), llama_sampler_init_dist(request.seed.value_or(LLAMA_DEFAULT_SEED)));
  }
  return chain;
}

}  // namespace

// Returns how many leading bytes form whole characters, so a multibyte character split across
// tokens is held back. Example: text ending in 0xE2 0x82 first meets the continuation byte, then a
// lead byte needing 3 bytes with only 2 present, and returns size - 2.
std::size_t complete_utf8_prefix(std::string_view text) {
  // Look back at most three bytes for a lead byte whose sequence is not finished.
  for (std::size_t back = 1; back <= std::min<std::size_t>(4, text.size()); ++back) {
    auto c = static_cast<unsigned char>(text[text.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    // Bytes that cannot start a sequence count as complete single bytes, so invalid input never
    // stays pending.
    std::size_t need = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    return need > back ? text.size() - back : text.size();
  }
  return text.size();
}

void quiet_library_logs() {
  llama_log_set(
      [](ggml_log_level level, const char* text, void*) {
        // Only error messages reach stderr; everything else the library logs is dropped.
        if (level == GGML_LOG_LEVEL_ERROR) std::fputs(text, stderr);
      },
      nullptr);
}

Engine::Engine(int threads) : threads_(threads) {}

Engine::~Engine() {
  // Taking the lock makes destruction wait for a running generate.
  std::lock_guard lock(mutex_);
  free_locked();
}

// Callers must hold mutex_; the failure path of load also uses it.
void Engine::free_locked() {
  loaded_ = false;
  if (context_) llama_free(context_);
  if (model_) llama_model_free(model_);
  context_ = nullptr;
  model_ = nullptr;
}

void Engine::unload() {
  std::lock_guard lock(mutex_);
  free_locked();
}

bool Engine::load(const std::filesystem::path& file, const std::function<bool(float)>& progress, std::string& error) {
  std::lock_guard lock(mutex_);
  // Any earlier model is freed first, so a failed load leaves no model loaded.
  free_locked();
  auto params = llama_model_default_params();
  params.n_gpu_layers = 0;
  // The caller's function receives the load fraction from 0 to 1; returning false from it makes
  // the library abort the load.
  params.progress_callback = [](float p, void* user) { return (*static_cast<const std::function<bool(float)>*>(user))(p); };
  params.progress_callback_user_data = const_cast<std::function<bool(float)>*>(&progress);
  model_ = llama_model_load_from_file(file.c_str(), params);
  if (!model_) {
    error = "the model file could not be loaded";
    return false;
  }
  auto cparams = llama_context_default_params();
  auto trained = static_cast<std::uint32_t>(std::max(0, llama_model_n_ctx_train(model_)));
  // The context is the model's trained length capped at kMaxContext: trained 4096 gives 4096,
  // 32768 gives 8192, and an unknown 0 gives 8192.
  cparams.n_ctx = trained > 0 ? std::min(trained, kMaxContext) : kMaxContext;
  cparams.n_batch = kBatch;
  cparams.n_ubatch = kBatch;
  cparams.n_threads = threads_;
  cparams.n_threads_batch = threads_;
  cparams.no_perf = true;
  context_ = llama_init_from_model(model_, cparams);
  if (!context_) {
    free_locked();
    error = "no memory for the model's context";
    return false;
  }
  loaded_ = true;
  return true;
}

GenerationResult Engine::generate(const GenerationRequest& request, const std::function<bool(std::string_view)>& on_text) {
  using Status = GenerationResult::Status;
  GenerationResult result;
  // The lock is held for the whole generation, including every on_text call, so on_text must not
  // call back into this Engine.
  std::lock_guard lock(mutex_);
  if (!model_ || !context_) {
    result.status = Status::not_loaded;
    return result;
  }
  const llama_vocab* vocab = llama_model_get_vocab(model_);
  const int n_ctx = static_cast<int>(llama_n_ctx(context_));

  // Fit the conversation: drop the oldest turns after the system prompt until the prompt
  // leaves room for at least part of the answer.
  std::vector<ChatMessage> messages = request.messages;
  std::vector<llama_token> prompt;
  for (;;) {
    std::string text;
    if (!apply_template(model_, messages, text)) {
      result.status = Status::failed;
      result.error = "the chat could not be formatted for this model";
      return result;
    }
    prompt = tokenize(vocab, text);
    // A prompt fits when at least min(max_tokens, 64) answer tokens can still follow it; with
    // n_ctx 8192 and max_tokens 512, that means under 8128 prompt tokens.
    bool fits = static_cast<int>(prompt.size()) + std::min(request.max_tokens, 64) < n_ctx;
    std::size_t first_turn = !messages.empty() && messages.front().role == "system" ? 1 : 0;
    // The system message and the latest message are never dropped; once only they remain, the loop
    // stops and the length check below decides.
    if (fits || messages.size() <= first_turn + 1) break;
    messages.erase(messages.begin() + static_cast<std::ptrdiff_t>(first_turn));
  }
  if (prompt.empty() || static_cast<int>(prompt.size()) >= n_ctx - 1) {
    result.status = Status::too_long;
    result.error = "the conversation is too long for the local model";
    return result;
  }
  result.prompt_tokens = static_cast<int>(prompt.size());
  // The answer may not run past the context either: a 7900-token prompt in 8192 leaves 292 tokens
  // even when max_tokens is 512.
  const int budget = std::min(request.max_tokens, n_ctx - result.prompt_tokens);

  // Clears the context's cache so nothing from the previous conversation affects this one.
  llama_memory_clear(llama_get_memory(context_), true);
  for (std::size_t at = 0; at < prompt.size(); at += kBatch) {
    auto n = static_cast<int32_t>(std::min<std::size_t>(kBatch, prompt.size() - at));
    if (llama_decode(context_, llama_batch_get_one(prompt.data() + at, n)) != 0) {
      result.status = Status::failed;
      result.error = "the prompt could not be evaluated";
      return result;
    }
  }

  Sampler sampler = make_sampler(vocab, request);
  std::string pending;
  result.finish_reason = "length";
  for (int i = 0; i < budget; ++i) {
    // An index of -1 samples from the logits of the last token decoded.
    llama_token token = llama_sampler_sample(sampler.get(), context_, -1);
    if (llama_vocab_is_eog(vocab, token)) {
      result.finish_reason = "stop";
      break;
    }
    pending += piece(vocab, token);
    // Only whole UTF-8 characters are passed on and the rest stays in pending, so on_text may be
    // called with an empty string.
    std::size_t ready = complete_utf8_prefix(pending);
    std::string text = pending.substr(0, ready);
    pending.erase(0, ready);
    ++result.completion_tokens;
    if (!on_text(text)) {
      result.finish_reason = "stop";
      break;
    }
    // The sampled token is fed back only when another one will be sampled, saving one decode at
    // the end of the budget.
    if (i + 1 < budget && llama_decode(context_, llama_batch_get_one(&token, 1)) != 0) {
      result.status = Status::failed;
      result.error = "generation failed";
      return result;
    }
  }
  return result;
}

}  // namespace nuvo::llm
