#pragma once
// Test support: a private CUPS scheduler in a temporary folder, reached through
// its own local socket (CUPS_SERVER), with a temporary HOME and no LPDEST or
// PRINTER, so nothing of this machine's printing leaks in or out. Stopped, with
// everything it started, when the object goes.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "transport/child_process.hpp"

namespace zeft::transport::test {

class CupsTestServer {
 public:
  CupsTestServer() {
    char pattern[] = "/tmp/zeft-cups-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    dir_ = pattern;
    namespace fs = std::filesystem;
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    for (auto sub : {"run", "spool", "spool/tmp", "cache", "state", "log", "home", "ppd"}) fs::create_directories(dir_ / sub);
    passwd* lp = ::getpwnam("lp");
    group* lp_group = ::getgrnam("lp");
    if (!lp || !lp_group) return;
    for (auto sub : {"spool", "spool/tmp", "cache", "state"}) {
      if (::chown((dir_ / sub).c_str(), lp->pw_uid, lp_group->gr_gid) != 0) return;
    }
    std::ofstream(dir_ / "cupsd.conf") << "Listen " << socket_path() << "\n"
                                       << "Browsing Off\nWebInterface No\nLogLevel warn\nDefaultAuthType None\n"
                                       << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n";
    std::ofstream(dir_ / "cups-files.conf") << "ServerRoot " << dir_.string() << "\n"
                                            << "RequestRoot " << (dir_ / "spool").string() << "\n"
                                            << "TempDir " << (dir_ / "spool/tmp").string() << "\n"
                                            << "CacheDir " << (dir_ / "cache").string() << "\n"
                                            << "StateDir " << (dir_ / "state").string() << "\n"
                                            << "ErrorLog " << (dir_ / "log/error_log").string() << "\n"
                                            << "AccessLog " << (dir_ / "log/access_log").string() << "\n"
                                            << "PageLog " << (dir_ / "log/page_log").string() << "\n"
                                            << "Printcap " << (dir_ / "printcap").string() << "\n"
                                            << "FileDevice Yes\nUser lp\nGroup lp\nSystemGroup root\n";
    ::setenv("CUPS_SERVER", socket_path().c_str(), 1);
    ::setenv("HOME", (dir_ / "home").c_str(), 1);
    ::unsetenv("LPDEST");
    ::unsetenv("PRINTER");
    // setpriv: the scheduler dies with this test even when the test itself is killed.
    auto started = ChildProcess::start("/usr/bin/setpriv",
                                       {"--pdeathsig", "KILL", "/usr/sbin/cupsd", "-f", "-c", (dir_ / "cupsd.conf").string(), "-s",
                                        (dir_ / "cups-files.conf").string()},
                                       ChildInput::null_device);
    if (!started) {
      error_ = started.error();
      return;
    }
    cupsd_.emplace(std::move(*started));
    for (int i = 0; i < 200; ++i) {
      auto r = ChildProcess::start("lpstat", {"-r"}, ChildInput::null_device);
      if (r) {
        auto run = r->run_to_end(std::chrono::seconds(5), std::chrono::milliseconds(10));
        if (run.out.find("scheduler is running") != std::string::npos) {
          running_ = true;
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    error_ = "the scheduler did not come up";
  }

  ~CupsTestServer() {
    cupsd_.reset();  // kills the scheduler's session group and reaps it; its state goes with the folder
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  bool running() const { return running_; }
  const std::string& error() const { return error_; }
  const std::filesystem::path& dir() const { return dir_; }
  std::string socket_path() const { return (dir_ / "run" / "cups.sock").string(); }

  // Runs one of the print tools against this scheduler; its exit code, or -1.
  int tool(const std::string& program, const std::vector<std::string>& args, std::string* out = nullptr) {
    auto r = ChildProcess::start(program, args, ChildInput::null_device);
    if (!r) return -1;
    auto run = r->run_to_end(std::chrono::seconds(20), std::chrono::milliseconds(10));
    if (out) *out = run.out + run.err;
    return run.end == ChildRun::End::exited && run.exit.exited_normally ? run.exit.exit_code : -1;
  }

 private:
  std::filesystem::path dir_;
  std::optional<ChildProcess> cupsd_;
  bool running_ = false;
  std::string error_;
};

}  // namespace zeft::transport::test
