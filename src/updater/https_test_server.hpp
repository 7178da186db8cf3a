/*
 * Makes a throwaway certificate chain on disk and serves registered replies over TLS with it. A
 * test builds the certificates first, hands them to the server's constructor, registers replies by
 * path and points its client at the address the server reports. The server thread takes one
 * connection at a time, reads the request head, notes the path, sends the matching reply and
 * closes. The reply table and the list of paths are shared between that thread and the test, so
 * both sides reach them under one mutex. Destruction wakes the thread through a pipe and joins it
 * before anything it uses is released.
 */
#pragma once
// Test support (never built into the program): a loopback HTTPS server with
// canned answers, running on a thread of its own from construction to
// destruction, and the test certificate authority it is served under.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "updater/run_program.hpp"

namespace zeft::updater::test {

// A certificate authority and a server certificate for the given names
// (127.0.0.1 and localhost unless told otherwise), made with the openssl program in `dir`.
struct TestPki {
  std::filesystem::path ca_cert, server_cert, server_key;

  // File names derive from `name`: "ca" gives ca.key, ca.pem, ca-server.key and ca-server.pem. Two
  // authorities in one folder therefore need different names, or the second overwrites the first.
  // Throws when an openssl step fails.
  static TestPki make(const std::filesystem::path& dir, const std::string& name = "ca",
                      const std::string& names = "IP:127.0.0.1,DNS:localhost") {
    namespace fs = std::filesystem;
    TestPki pki;
    fs::path ca_key = dir / (name + ".key");
    pki.ca_cert = dir / (name + ".pem");
    pki.server_key = dir / (name + "-server.key");
    pki.server_cert = dir / (name + "-server.pem");
    fs::path csr = dir / (name + "-server.csr");
    fs::path ext = dir / (name + "-server.ext");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before openssl reads it.
    std::ofstream(ext) << "subjectAltName=" << names << "\n"
                          "basicConstraints=critical,CA:FALSE\n"
                          "extendedKeyUsage=serverAuth\n";
    // -nodes leaves the key unencrypted, so no step stops to ask for a passphrase.
    run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", ca_key.string(), "-out", pki.ca_cert.string(), "-days", "2", "-subj",
         "/CN=ZEFT updater test CA " + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
         "keyUsage=critical,keyCertSign,cRLSign"});
    run({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", pki.server_key.string(), "-out", csr.string(), "-subj", "/CN=127.0.0.1"});
    // The names clients check come from the extension file here; the signing request carries none
    // of them. A fixed serial spares openssl a serial number file.
    run({"openssl", "x509", "-req", "-in", csr.string(), "-CA", pki.ca_cert.string(), "-CAkey", ca_key.string(),
         "-set_serial", "1", "-days", "2", "-extfile", ext.string(), "-out", pki.server_cert.string()});
    return pki;
  }

 private:
  // An error in `r` means no exit code was obtained; otherwise a nonzero code is the failure and
  // the program's output becomes the message.
  static void run(const std::vector<std::string>& argv) {
    auto r = run_program(argv, std::chrono::seconds(20));
    if (!r || r->exit_code != 0) {
      throw std::runtime_error("openssl failed: " + (r ? r->output : r.error()));
    }
  }
};

class HttpsTestServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // When false, the client can tell the end of the body only by the connection closing.
    bool announce_length = true;          // send Content-Length
    // Content-Length still states the full size: body "hello" with a cut after 2 announces 5 bytes
    // and sends "he".
    std::optional<std::size_t> cut_after;  // close the connection after this many body bytes
  };

  explicit HttpsTestServer(const TestPki& pki) {
    // This setting holds for the whole process and stays after the server is gone.
    std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the test
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, pki.server_cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, pki.server_key.c_str(), SSL_FILETYPE_PEM) != 1) {
      throw std::runtime_error("the test server's certificate could not be loaded");
    }
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below then writes the chosen one back
    // into `addr`.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      throw std::runtime_error("the test server could not listen");
    }
    port_ = ntohs(addr.sin_port);
    if (pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // Started last, because serve() reads the listener, the pipe and the TLS context without a
    // lock.
    thread_ = std::thread([this] { serve(); });
  }

  // The join must come before the closes, or the thread could poll descriptors that are already
  // closed. A connection in progress is finished first, so this can wait for a slow client.
  ~HttpsTestServer() {
    [[maybe_unused]] auto n = write(stop_[1], "x", 1);
    thread_.join();
    close(stop_[0]);
    close(stop_[1]);
    close(listener_);
    SSL_CTX_free(ctx_);
  }

  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "https://" + host + ":" + std::to_string(port_) + path;
  }

  // May be called while the server runs; a later reply for the same path replaces the earlier one.
  // The match is on the exact request target, so "/a?x=1" is not "/a".
  void route(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(reply);
  }

  // The paths asked so far, in order.
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (true) {
      pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      // Checked before the listener, so a waiting connection does not delay the stop.
      if (fds[1].revents) return;
      int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      // With one client served at a time, a silent one would block the others and the destructor;
      // each socket read or write gives up after five seconds.
      timeval tv{5, 0};
      setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      handle(client);
      close(client);
    }
  }

  void handle(int client) {
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, client);
    if (SSL_accept(ssl) == 1) {
      std::string request;
      char buf[4096];
      // Reads up to the blank line that ends the head, or until about 64 KiB have come in; a
      // request body is not looked at.
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      std::string path;
      if (auto sp = request.find(' '); sp != std::string::npos) {
        // For "GET /latest.json HTTP/1.1" the spaces are at 3 and 16, so 16 - 3 - 1 = 12
        // characters are taken: "/latest.json".
        path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
      }
      if (path.empty()) {  // the client gave up (for example on the certificate) before asking
        SSL_free(ssl);
        // OpenSSL keeps its error queue per thread; emptying it keeps this failure from being
        // reported against the next connection.
        ERR_clear_error();
        return;
      }
      Reply reply{404, "not found", {}, true, std::nullopt};
      {
        // The reply is copied out so the lock is not held while sending. A path without a route is
        // recorded too and gets the 404.
        std::lock_guard lock(mutex_);
        requests_.push_back(path);
        if (auto it = routes_.find(path); it != routes_.end()) reply = it->second;
      }
      std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nConnection: close\r\n";
      if (reply.announce_length) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
      for (const auto& [k, v] : reply.headers) head += k + ": " + v + "\r\n";
      head += "\r\n";
      std::string body = reply.cut_after ? reply.body.substr(0, *reply.cut_after) : reply.body;
      std::string out = head + body;
      std::size_t sent = 0;
      while (sent < out.size()) {
        // SSL_write may take less than offered, so the loop advances by what it reports; 16384
        // bytes is also the most plaintext one TLS record holds.
        int n = SSL_write(ssl, out.data() + sent, static_cast<int>(std::min<std::size_t>(out.size() - sent, 16384)));
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      // Skipping the TLS close notice makes a cut reply look like a dropped connection instead of
      // a proper end.
      if (!reply.cut_after) SSL_shutdown(ssl);
    }
    ERR_clear_error();
    SSL_free(ssl);
  }

  SSL_CTX* ctx_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  // Mutable so that requests(), which is const, can lock it.
  mutable std::mutex mutex_;
  std::map<std::string, Reply> routes_;
  std::vector<std::string> requests_;
};

}  // namespace zeft::updater::test
