// A stand-in platform for unit tests: records what the core asked for and lets a test
// play the part of a child process.
#pragma once
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/services.hpp"

namespace nuvo::test {

class FakeServices : public Services {
 public:
  // What the core asked for.
  std::vector<std::vector<std::string>> launched, spawned;
  std::vector<std::string> printed;
  std::vector<std::pair<std::string, nlohmann::json>> events;
  std::vector<WindowAction> acts;
  std::vector<std::uint32_t> killed;
  std::optional<int> quit_code;

  // How the platform answers.
  std::optional<std::string> launch_error, spawn_error, act_error;
  // Under the temporary directory: the supervisor really creates its folder there.
  std::optional<std::filesystem::path> data_dir = std::filesystem::temp_directory_path() / "nuvo-fake-services";
  std::optional<std::filesystem::path> exe_dir = std::filesystem::path("/opt/nuvo");
  std::string exe_error = "No such file or directory";
  std::uint32_t next_pid = 4242;
  WindowState window;
  std::map<std::uint32_t, ChildEvents> children;
  std::vector<std::thread> workers;
  std::mutex posted_guard;
  std::deque<std::function<void()>> posted;

  std::optional<std::string> launch_detached(const std::vector<std::string>& argv) override {
    if (launch_error) return launch_error;
    launched.push_back(argv);
    return std::nullopt;
  }
  Spawned spawn_piped(const std::vector<std::string>& argv, ChildEvents events) override {
    if (spawn_error) return {std::nullopt, *spawn_error};
    spawned.push_back(argv);
    children[next_pid] = std::move(events);
    return {next_pid++, {}};
  }
  std::optional<std::string> kill_child(std::uint32_t pid) override {
    killed.push_back(pid);
    return std::nullopt;
  }
  void print_line(std::string_view line) override { printed.emplace_back(line); }
  std::optional<std::filesystem::path> user_data_dir() override { return data_dir; }
  std::optional<std::filesystem::path> executable_dir(std::string& error) override {
    if (!exe_dir) error = exe_error;
    return exe_dir;
  }
  std::uint32_t own_pid() override { return 777; }
  void deliver_event(std::string_view event, const nlohmann::json& payload) override {
    events.emplace_back(std::string(event), payload);
  }
  WindowState window_state() override { return window; }
  std::optional<std::string> window_act(WindowAction action) override {
    if (act_error) return act_error;
    acts.push_back(action);
    return std::nullopt;
  }
  std::optional<std::string> toggle_devtools() override { return "Developer tools are not available in this build."; }
  std::string engine_version() override { return "WebKitGTK 2.50.6"; }
  void quit(int code) override { quit_code = code; }
  std::optional<std::string> restart() override { return std::nullopt; }

  // Real threads, as the platform has; what they post waits for run_posted(), which
  // plays the main loop.
  std::optional<std::string> run_in_background(std::function<void(const Post& post)> work) override {
    workers.emplace_back([this, work = std::move(work)] {
      work([this](std::function<void()> task) {
        std::lock_guard lock(posted_guard);
        posted.push_back(std::move(task));
      });
    });
    return std::nullopt;
  }
  void join_workers() {
    for (auto& w : workers) w.join();
    workers.clear();
  }
  // Runs what the workers posted so far, in order; how many tasks that was.
  std::size_t run_posted() {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(posted_guard);
      batch.swap(posted);
    }
    for (auto& task : batch) task();
    return batch.size();
  }
  ~FakeServices() override { join_workers(); }

  // Plays one child's side.
  void output(std::uint32_t pid, Stream s, std::string_view chunk) { children.at(pid).output(s, chunk); }
  void close(std::uint32_t pid, Stream s) { children.at(pid).closed(s); }
  void exit(std::uint32_t pid, ExitStatus status) { children.at(pid).exited(status); }
};

}  // namespace nuvo::test
