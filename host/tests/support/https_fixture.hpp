// The loopback HTTPS server of the update fixtures (fixtures/update/https_server.py), run as a
// child: it prints the port it listens on, and ends when its standard input closes.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace nuvo::test {

class HttpsFixtureServer {
 public:
  // Serves `root` with the given certificate; port 0 lets the server pick one. Returns the
  // port it listens on, or 0 when it could not start.
  int start(const std::filesystem::path& root, const std::filesystem::path& cert, const std::filesystem::path& key,
            int port = 0) {
    int in[2], out[2];
    if (::pipe(in) != 0) return 0;
    if (::pipe(out) != 0) return 0;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      std::string script = std::string(NUVO_UPDATE_FIXTURES) + "/https_server.py";
      std::string r = root.string(), c = cert.string(), k = key.string(), p = std::to_string(port);
      ::execlp("python3", "python3", script.c_str(), "--root", r.c_str(), "--cert", c.c_str(), "--key", k.c_str(),
               "--port", p.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    std::string line;
    char ch;
    while (::read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    ::close(out[0]);
    try {
      port_ = line.empty() ? 0 : std::stoi(line);
    } catch (...) {
      port_ = 0;
    }
    return port_;
  }

  void stop() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  bool running() const { return pid_ > 0; }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

}  // namespace nuvo::test
