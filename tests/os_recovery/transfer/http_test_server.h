// A small HTTP/1.0 server on 127.0.0.1 for download tests: fixed responses by path, served
// from a thread of its own.
#pragma once
#include <atomic>
#include <map>
#include <string>
#include <thread>

namespace transfer_test {

class HttpTestServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    std::string location;       // for redirects
    int stallSeconds = 0;       // send the headers, then nothing for this long
  };

  HttpTestServer();
  ~HttpTestServer();
  void Serve(const std::string& path, const Response& response) { responses_[path] = response; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void Run();
  void Answer(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::map<std::string, Response> responses_;
  std::thread thread_;
};

}  // namespace transfer_test
