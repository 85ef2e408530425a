/*
 * Routes each bridge message from the page to a native command. handle parses the text, call
 * applies the permission refusal and then prefers a handler registered through provide, and
 * builtin looks the name up in a static table. Every handler receives a Call that bundles the
 * dispatcher, the command name, the argument object and the respond callback, and it answers
 * through ok or fail. The argument helpers answer a bad call themselves and return nothing, so a
 * handler returns as soon as a helper does. Children started by shell.spawn are kept in the
 * dispatcher's spawned set, which shell.kill consults and the exit callback prunes.
 */
#include "bridge/commands.hpp"

#include <algorithm>
#include <map>
#include <memory>

#include "app/config.hpp"
#include "sidecar/sidecar.hpp"
#include "util/utf8.hpp"

namespace nuvo::bridge {

using nlohmann::json;

std::optional<std::vector<std::string>> external_url_command(std::string_view url) {
  std::string lowered(url);
  // Only ASCII A to Z are folded, so bytes of other characters never change the prefix test.
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lowered.rfind("https://", 0) != 0 && lowered.rfind("http://", 0) != 0) return std::nullopt;
  // Two entries: the configured opener, then the whole url as a single argument.
  return std::vector<std::string>{std::string(config::kExternalOpener), std::string(url)};
}

namespace {

// ---- Arguments ----------------------------------------------------------------------------

struct Call {
  // Handlers reach the context, the services and the spawned set through this dispatcher
  // reference.
  Dispatcher& d;
  std::string_view command;
  // A reference into the parsed request, so a Call must not be kept past the handler; handlers
  // that answer later copy respond instead of keeping the Call.
  const json& args;
  Respond respond;

  // Commands with nothing to return answer with a null value.
  void ok(json v = nullptr) const { respond(Reply::of(std::move(v))); }
  void fail(std::string message) const { respond(Reply::failure(std::move(message))); }

  // For example, missing("url") in open_external_url gives: Missing argument "url" for
  // open_external_url.
  std::string missing(std::string_view name) const {
    return "Missing argument \"" + std::string(name) + "\" for " + std::string(command) + ".";
  }
  std::string wrong(std::string_view name, std::string_view kind) const {
    return "Argument \"" + std::string(name) + "\" of " + std::string(command) + " must be " + std::string(kind) + ".";
  }

  // A required string argument; when it is missing or not a string the call has been
  // answered and nothing is returned.
  std::optional<std::string> string_arg(std::string_view name) const {
    // If args is not an object, nlohmann's find returns end() and every argument reads as missing;
    // a JSON null counts as missing too.
    auto it = args.find(name);
    if (it == args.end() || it->is_null()) {
      fail(missing(name));
      return std::nullopt;
    }
    if (!it->is_string()) {
      fail(wrong(name, "a string"));
      return std::nullopt;
    }
    return it->get<std::string>();
  }
  // An integer argument, `fallback` when absent; answered like string_arg when bad.
  std::optional<std::int64_t> integer_arg(std::string_view name, std::optional<std::int64_t> fallback = {}) const {
    auto it = args.find(name);
    if (it == args.end() || it->is_null()) {
      // With a fallback, absence returns the fallback and answers nothing; without one, absence
      // answers the call and returns nothing.
      if (!fallback) fail(missing(name));
      return fallback;
    }
    // Unsigned JSON integers above INT64_MAX, such as 2^63, would not fit get<int64_t>, so they
    // are refused; a number like 1.5 fails is_number_integer.
    bool fits = it->is_number_integer() && !(it->is_number_unsigned() && it->get<std::uint64_t>() > INT64_MAX);
    if (!fits) {
      fail(wrong(name, "an integer"));
      return std::nullopt;
    }
    return it->get<std::int64_t>();
  }
  std::optional<std::string> event_arg() const {
    auto name = string_arg("event");
    // The name is checked only when string_arg succeeded, so each bad call gets exactly one
    // failure.
    if (name && !is_valid_event_name(*name)) {
      fail("Event names may use only letters, digits, \"-\", \"/\", \":\" and \"_\".");
      return std::nullopt;
    }
    return name;
  }
};

using Handler = std::function<void(const Call&)>;

json point(Point p) { return {{"x", p.x}, {"y", p.y}}; }
json size(Size s) { return {{"width", s.width}, {"height", s.height}}; }
json monitor(const std::optional<Monitor>& m) {
  // An unknown monitor becomes JSON null rather than an empty object.
  if (!m) return nullptr;
  return {
      {"name", m->name}, {"position", point(m->position)}, {"size", size(m->size)}, {"scale_factor", m->scale_factor}};
}

// ---- The host's own command ------------------------------------------------------------------

void open_external_url(const Call& c) {
  auto url = c.string_arg("url");
  if (!url) return;
  auto argv = external_url_command(*url);
  // Any address that is not http or https gets the shared kOnlyWebAddresses message.
  if (!argv) return c.fail(std::string(kOnlyWebAddresses));
  // launch_detached yields an error text on failure and nothing on success, so exactly one of fail
  // or ok answers.
  if (auto error = c.d.services().launch_detached(*argv)) return c.fail(*error);
  c.ok();
}

// ---- Events --------------------------------------------------------------------------------

void event_listen(const Call& c) {
  // The page keeps its own listener map, so the host only validates the name and acknowledges;
  // event.unlisten is answered by this same handler.
  if (c.event_arg()) c.ok();
}

void event_emit(const Call& c) {
  auto event = c.event_arg();
  if (!event) return;
  // An absent payload is delivered as null; a present one is forwarded as given.
  auto payload = c.args.find("payload");
  c.d.services().deliver_event(*event, payload == c.args.end() ? json(nullptr) : *payload);
  c.ok();
}

// The target is either a label string or an object with a "label" field; only the one window label
// in the context is accepted.
void event_emit_to(const Call& c) {
  auto target = c.args.find("target");
  if (target == c.args.end()) return c.fail(c.missing("target"));
  const json* label = &*target;
  if (target->is_object()) {
    auto l = target->find("label");
    if (l == target->end()) return c.fail(c.missing("target.label"));
    label = &*l;
  }
  if (!label->is_string()) return c.fail(c.wrong("target", "a window label"));
  if (label->get_ref<const std::string&>() != c.d.context().window.label)
    return c.fail("No window or web view is labelled \"" + utf8::make_valid(label->get<std::string>().substr(0, 64)) +
                  "\".");
  // The same Call is reused: event_emit reads only "event" and "payload", so the target has no
  // further effect.
  event_emit(c);
}

void app_listener(const Call& c) {
  // Any string is accepted here, without the event-name character check that event.listen applies.
  if (c.string_arg("event")) c.ok();
}

// ---- Process control -----------------------------------------------------------------------

void process_exit(const Call& c) {
  // An absent code means 0.
  auto code = c.integer_arg("code", 0);
  if (!code) return;
  // An exit status outside 0 to 255 (for example 256 or -1) is refused rather than truncated.
  if (*code < 0 || *code > 255) return c.fail(c.wrong("code", "between 0 and 255"));
  // The reply is sent before quit is requested.
  c.ok();
  c.d.services().quit(static_cast<int>(*code));
}

void process_restart(const Call& c) {
  if (auto error = c.d.services().restart()) return c.fail(*error);
  c.ok();
}

// ---- Process spawning, limited to the scope ----------------------------------------------

// The command line for a scoped program, or nothing (the call has been answered).
std::optional<std::vector<std::string>> scoped_command(const Call& c) {
  auto program = c.string_arg("program");
  if (!program) return std::nullopt;
  const SpawnScopeEntry* entry = nullptr;
  // The scan does not stop at the first match, so with duplicate names the last entry wins.
  for (const auto& e : c.d.context().permissions.spawn_scope)
    if (e.name == *program) entry = &e;
  if (!entry) {
    c.fail("The program \"" + utf8::make_valid(program->substr(0, 128)) + "\" is not in the allowed scope.");
    return std::nullopt;
  }
  std::vector<std::string> argv;
  // A sidecar entry keeps only its file name and is placed in the executable's folder, so
  // "binaries/x" becomes "<dir>/x"; any other entry runs by its name as written.
  if (entry->sidecar) {
    std::string error;
    auto dir = c.d.services().executable_dir(error);
    if (!dir) {
      c.fail("The program's folder cannot be found (" + error + ").");
      return std::nullopt;
    }
    argv.push_back((*dir / std::filesystem::path(std::string(entry->name)).filename()).native());
  } else {
    argv.emplace_back(entry->name);
  }
  std::vector<std::string> given;
  auto args = c.args.find("args");
  if (args != c.args.end() && !args->is_null()) {
    // A non-array, or an array with any non-string element, is refused as a whole; an absent or
    // null "args" means no arguments.
    bool strings = args->is_array();
    if (strings)
      for (const auto& a : *args) strings = strings && a.is_string();
    if (!strings) {
      c.fail(c.wrong("args", "a list of strings"));
      return std::nullopt;
    }
    for (const auto& a : *args) given.push_back(a.get<std::string>());
  }
  switch (entry->args) {
    case ScopeArgs::None:
      if (!given.empty()) {
        c.fail("The program \"" + *program + "\" takes no arguments.");
        return std::nullopt;
      }
      break;
    // The only accepted arguments are those sidecar::command_line builds for this program path,
    // origin, models folder and this process's id, without its first element, which is the program
    // itself.
    case ScopeArgs::Supervisor: {
      auto data = c.d.services().user_data_dir();
      std::vector<std::string> expected;
      // Without a user data folder, expected stays empty and every call is refused.
      if (data && !data->empty())
        expected = sidecar::command_line(argv.front(), config::kOrigin,
                                         sidecar::models_dir(*data, c.d.context().identity.identifier),
                                         c.d.services().own_pid());
      // The four-iterator std::equal also requires equal lengths, so extra or missing arguments
      // fail too.
      if (expected.empty() || !std::equal(given.begin(), given.end(), expected.begin() + 1, expected.end())) {
        c.fail("The program \"" + *program + "\" may only be started with the arguments Nuvo itself gives it.");
        return std::nullopt;
      }
      break;
    }
  }
  // The resolved program path comes first, then the checked arguments.
  argv.insert(argv.end(), given.begin(), given.end());
  return argv;
}

// code and signal are each null when the status does not carry them.
json exit_json(const ExitStatus& s) {
  return {{"code", s.code ? json(*s.code) : json(nullptr)}, {"signal", s.signal ? json(*s.signal) : json(nullptr)}};
}

void shell_execute(const Call& c) {
  auto argv = scoped_command(c);
  if (!argv) return;
  // Waits for the child without blocking the loop: answers once it has exited and both
  // of its streams have closed.
  struct Run {
    std::string out, err;
    std::optional<ExitStatus> exit;
    // Counts the streams (stdout and stderr) still open; when it reaches 0 and an exit status is
    // stored, maybe_finish answers.
    int open = 2;
    Respond respond;
    void maybe_finish() {
      // Also returns once respond has been cleared, so later callbacks cannot answer a second
      // time.
      if (!exit || open > 0 || !respond) return;
      json result = exit_json(*exit);
      result["stdout"] = utf8::make_valid(out);
      result["stderr"] = utf8::make_valid(err);
      // respond is moved out and cleared before it is invoked, so even a callback re-entering
      // during the reply finds it empty.
      auto r = std::move(respond);
      respond = nullptr;
      r(Reply::of(std::move(result)));
    }
  };
  // 16 << 20 is 16,777,216 bytes, the most kept per stream; anything beyond it is dropped without
  // an error.
  static constexpr std::size_t kCap = 16u << 20;
  // Shared so the callbacks, which run after this function returns, keep the state alive.
  auto run = std::make_shared<Run>();
  run->respond = c.respond;
  ChildEvents events;
  events.output = [run](Stream s, std::string_view chunk) {
    std::string& sink = s == Stream::Stdout ? run->out : run->err;
    // Appends only what still fits: with 16,777,000 bytes stored, a 500-byte chunk adds 216; once
    // the stream is full, substr(0, 0) adds nothing.
    sink.append(chunk.substr(0, kCap - std::min(kCap, sink.size())));
  };
  events.closed = [run](Stream) {
    --run->open;
    run->maybe_finish();
  };
  events.exited = [run](ExitStatus s) {
    run->exit = s;
    run->maybe_finish();
  };
  Spawned child = c.d.services().spawn_piped(*argv, std::move(events));
  // When the spawn fails, respond is cleared so no late callback answers a call that is failed
  // here.
  if (!child.pid) {
    run->respond = nullptr;
    c.fail(child.error);
  }
}

// Answers at once with the pid; output lines and the exit arrive later as "shell-output" and
// "shell-terminated" events.
void shell_spawn(const Call& c) {
  auto argv = scoped_command(c);
  if (!argv) return;
  // The callbacks hold a raw pointer, so they rely on the dispatcher living as long as the child's
  // events keep coming.
  Dispatcher* d = &c.d;
  // Shared with the callbacks, which read it when they run; it holds 0 until it is set after
  // spawn_piped returns.
  auto pid = std::make_shared<std::uint32_t>(0);
  // One splitter per stream, so partial lines of stdout and stderr are buffered apart.
  auto splitters = std::make_shared<std::pair<sidecar::LineSplitter, sidecar::LineSplitter>>();
  auto send_line = [d, pid](Stream s, std::string_view line) {
    d->services().deliver_event(
        "shell-output",
        {{"pid", *pid}, {"stream", s == Stream::Stdout ? "stdout" : "stderr"}, {"line", utf8::make_valid(line)}});
  };
  ChildEvents events;
  events.output = [splitters, send_line](Stream s, std::string_view chunk) {
    auto& sp = s == Stream::Stdout ? splitters->first : splitters->second;
    for (const auto& line : sp.feed(chunk)) send_line(s, line);
  };
  events.closed = [splitters, send_line](Stream s) {
    auto& sp = s == Stream::Stdout ? splitters->first : splitters->second;
    // When a stream closes, any unterminated tail is sent as one last line.
    if (auto rest = sp.finish()) send_line(s, *rest);
  };
  events.exited = [d, pid](ExitStatus s) {
    // Removing the pid here makes shell.kill refuse it once the child has exited.
    d->spawned().erase(*pid);
    json payload = exit_json(s);
    payload["pid"] = *pid;
    d->services().deliver_event("shell-terminated", payload);
  };
  Spawned child = c.d.services().spawn_piped(*argv, std::move(events));
  if (!child.pid) return c.fail(child.error);
  *pid = *child.pid;
  // A zero pid is never put into spawned.
  if (*pid != 0) c.d.spawned().insert(*pid);
  c.ok({{"pid", *pid}});
}

void shell_kill(const Call& c) {
  auto pid = c.integer_arg("pid");
  if (!pid) return;
  // The range check comes before the cast, so 4294967297 is refused rather than wrapping to 1;
  // only ids still in spawned pass.
  if (*pid <= 0 || *pid > UINT32_MAX || !c.d.spawned().count(static_cast<std::uint32_t>(*pid)))
    return c.fail("No process with id " + std::to_string(*pid) + " was started through shell.spawn.");
  if (auto error = c.d.services().kill_child(static_cast<std::uint32_t>(*pid))) return c.fail(*error);
  c.ok();
}

// ---- Resources -----------------------------------------------------------------------------

void resources_close(const Call& c) {
  auto rid = c.integer_arg("rid");
  if (!rid) return;
  // No resources are held, so every well-formed id is answered as unknown.
  c.fail("No resource with id " + std::to_string(*rid) + " is held.");
}

// ---- Window and web view -------------------------------------------------------------------

Handler window_read(json (*read)(const WindowState&)) {
  // Each call reads a fresh window_state snapshot and passes it through the reader.
  return [read](const Call& c) { c.ok(read(c.d.services().window_state())); };
}

template <WindowAction Action>
void window_act(const Call& c) {
  // The action is a template argument, so each table entry gets its own plain function.
  if (auto error = c.d.services().window_act(Action)) return c.fail(*error);
  c.ok();
}

void not_on_this_platform(const Call& c) {
  c.fail("The command \"" + std::string(c.command) + "\" is not available on Linux.");
}

void not_in_this_host(const Call& c) {
  c.fail("The command \"" + std::string(c.command) + "\" is not available in Nuvo Desktop.");
}

void updates_unavailable(const Call& c) { c.fail("Updates are not available in this build of Nuvo Desktop."); }

const std::map<std::string_view, Handler>& handlers() {
  // Built once on first use; the string_view keys point at literals, which live for the whole
  // program.
  static const std::map<std::string_view, Handler> table = {
      {"open_external_url", &open_external_url},

      {"event.listen", &event_listen},
      {"event.unlisten", &event_listen},
      {"event.emit", &event_emit},
      {"event.emit_to", &event_emit_to},

      {"app.version", [](const Call& c) { c.ok(std::string(c.d.context().identity.version)); }},
      {"app.name", [](const Call& c) { c.ok(std::string(c.d.context().identity.product_name)); }},
      {"app.identifier", [](const Call& c) { c.ok(std::string(c.d.context().identity.identifier)); }},
      {"app.engine_version", [](const Call& c) { c.ok(c.d.services().engine_version()); }},
      // A plain executable, not an installer package.
      {"app.bundle_type", [](const Call& c) { c.ok(nullptr); }},
      {"app.supports_multiple_windows", [](const Call& c) { c.ok(false); }},
      {"app.register_listener", &app_listener},
      {"app.remove_listener", &app_listener},

      {"process.exit", &process_exit},
      {"process.restart", &process_restart},

      {"shell.execute", &shell_execute},
      {"shell.spawn", &shell_spawn},
      {"shell.kill", &shell_kill},

      {"resources.close", &resources_close},

      {"updater.check", &updates_unavailable},
      {"updater.download", &updates_unavailable},
      {"updater.install", &updates_unavailable},
      {"updater.download_and_install", &updates_unavailable},

      {"window.get_all_windows", [](const Call& c) { c.ok(json::array({std::string(c.d.context().window.label)})); }},
      {"window.title", window_read([](const WindowState& s) { return json(s.title); })},
      {"window.inner_position", window_read([](const WindowState& s) { return point(s.inner_position); })},
      {"window.outer_position", window_read([](const WindowState& s) { return point(s.outer_position); })},
      {"window.inner_size", window_read([](const WindowState& s) { return size(s.inner_size); })},
      {"window.outer_size", window_read([](const WindowState& s) { return size(s.outer_size); })},
      {"window.scale_factor", window_read([](const WindowState& s) { return json(s.scale_factor); })},
      {"window.current_monitor", window_read([](const WindowState& s) { return monitor(s.current_monitor); })},
      {"window.primary_monitor", window_read([](const WindowState& s) { return monitor(s.primary_monitor); })},
      {"window.cursor_position",
       [](const Call& c) {
         auto s = c.d.services().window_state();
         // Unlike the window_read entries, this one can fail, when the snapshot has no pointer
         // position.
         if (!s.cursor) return c.fail("The pointer's position is not known.");
         c.ok(point(*s.cursor));
       }},
      {"window.theme", window_read([](const WindowState& s) { return s.theme ? json(*s.theme) : json(nullptr); })},
      {"window.activity_name", &not_on_this_platform},
      {"window.scene_identifier", &not_on_this_platform},
      {"window.is_fullscreen", window_read([](const WindowState& s) { return json(s.fullscreen); })},
      {"window.is_minimized", window_read([](const WindowState& s) { return json(s.minimized); })},
      {"window.is_maximized", window_read([](const WindowState& s) { return json(s.maximized); })},
      {"window.is_focused", window_read([](const WindowState& s) { return json(s.focused); })},
      {"window.is_decorated", window_read([](const WindowState& s) { return json(s.decorated); })},
      {"window.is_resizable", window_read([](const WindowState& s) { return json(s.resizable); })},
      {"window.is_maximizable", window_read([](const WindowState& s) { return json(s.maximizable); })},
      {"window.is_minimizable", window_read([](const WindowState& s) { return json(s.minimizable); })},
      {"window.is_closable", window_read([](const WindowState& s) { return json(s.closable); })},
      {"window.is_visible", window_read([](const WindowState& s) { return json(s.visible); })},
      {"window.is_enabled", window_read([](const WindowState& s) { return json(s.enabled); })},
      {"window.is_always_on_top", window_read([](const WindowState& s) { return json(s.always_on_top); })},
      {"window.close", &window_act<WindowAction::Close>},
      {"window.minimize", &window_act<WindowAction::Minimize>},
      {"window.maximize", &window_act<WindowAction::Maximize>},
      {"window.toggle_maximize", &window_act<WindowAction::ToggleMaximize>},
      {"window.start_dragging", &window_act<WindowAction::StartDragging>},

      {"webview.get_all_webviews",
       [](const Call& c) {
         // One copy serves as both the web view's label and its window's label, since the single
         // web view fills the single window.
         std::string label(c.d.context().window.label);
         c.ok(json::array({{{"label", label}, {"window_label", label}}}));
       }},
      // The web view fills its window.
      {"webview.position", [](const Call& c) { c.ok(point({})); }},
      {"webview.size", window_read([](const WindowState& s) { return size(s.inner_size); })},
      {"webview.toggle_devtools",
       [](const Call& c) {
         if (auto error = c.d.services().toggle_devtools()) return c.fail(*error);
         c.ok();
       }},
  };
  return table;
}

}  // namespace

void Dispatcher::call(const Caller& caller, const Request& request, Respond respond) {
  // The refusal runs first, so no provided or builtin handler ever sees a refused call.
  if (auto refused = refusal(context_.permissions, caller, request.command)) return respond(Reply::failure(*refused));
  // A provided handler takes precedence over a builtin one with the same name.
  if (auto p = provided_.find(request.command); p != provided_.end())
    return p->second(request.args, std::move(respond));
  builtin(request.command, request.args, std::move(respond));
}

void Dispatcher::builtin(std::string_view command, const json& args, Respond respond) {
  auto it = handlers().find(command);
  Call c{*this, command, args, std::move(respond)};
  // Granted groups this host has no use for (paths, images, menus, tray) answer plainly.
  if (it == handlers().end()) return not_in_this_host(c);
  it->second(c);
}

void Dispatcher::handle(const Caller& caller, std::string_view message, std::function<void(std::string)> respond) {
  Parsed parsed = parse_request(message);
  // A message that cannot be parsed is answered with whatever id the parser recovered.
  if (!parsed.request) return respond(reply_text(parsed.id, Reply::failure(parsed.error)));
  json id = parsed.request->id;
  // The id is captured by value, so a later reply, such as one from shell.execute, still names its
  // request after message and parsed are gone.
  call(caller, *parsed.request, [id, respond = std::move(respond)](const Reply& r) { respond(reply_text(id, r)); });
}

}  // namespace nuvo::bridge
