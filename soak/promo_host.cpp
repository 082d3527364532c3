/*
 * Rewrites the sample descriptor's links to a loopback address and serves it, with the folder's
 * PNG files, from memory on a thread of its own. The port is bound first, because the links need
 * its number, and listening starts last, once the file map is complete. The destructor stops the
 * server and waits for the thread.
 */
#include "soak/promo_host.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "config/deployment.h"

namespace mt::soak {
namespace {

namespace fs = std::filesystem;

// The host the sample descriptor links its pictures to.
constexpr const char* kSampleHost = "https://share.mirotale-files.net";

std::optional<std::string> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

struct PromoHost::Server {
  httplib::Server http;
  std::map<std::string, std::pair<std::string, std::string>> files;  // path: body, type
  std::thread thread;
};

PromoHost::PromoHost() : server_(std::make_unique<Server>()) {
  fs::path folder = config::AssetsFolder() / "promo";
  std::optional<std::string> descriptor = ReadAll(folder / "more_apps.json");
  if (!descriptor) {
    why_ = "no sample descriptor in '" + folder.string() + "'";
    // An early return leaves link_ empty and the thread unstarted; the destructor copes with both.
    return;
  }
  int port = server_->http.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    why_ = "no loopback port to serve the promotions from";
    return;
  }
  std::string base = "http://127.0.0.1:" + std::to_string(port);
  // Each search starts again at the front, and the loop ends because the replacement does not
  // contain the sample host.
  for (size_t at; (at = descriptor->find(kSampleHost)) != std::string::npos;)
    descriptor->replace(at, std::string_view(kSampleHost).size(), base);
  server_->files["/promo/more_apps.json"] = {*descriptor, "application/json"};
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".png")
      if (std::optional<std::string> picture = ReadAll(entry.path()))
        server_->files["/promo/" + entry.path().filename().string()] = {*picture, "image/png"};
  // The files are all made before the server starts: its thread only reads them.
  server_->http.Get(".*", [files = &server_->files](const httplib::Request& request,
                                                    httplib::Response& response) {
    auto found = files->find(request.path);
    if (found == files->end()) {
      response.status = 404;
      return;
    }
    response.set_content(found->second.first, found->second.second);
  });
  // The thread keeps a pointer into the Server, which stays at one address on the heap until the
  // destructor has joined.
  server_->thread = std::thread([http = &server_->http] { http->listen_after_bind(); });
  link_ = base + "/promo/more_apps.json";
}

PromoHost::~PromoHost() {
  server_->http.stop();
  if (server_->thread.joinable()) server_->thread.join();
}

}  // namespace mt::soak
