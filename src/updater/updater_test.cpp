/*
 * Drives the updater end to end: a loopback HTTPS server offers signed packages, and the tests
 * check what is offered, downloaded, refused and installed into a temporary program folder. The
 * fixture's offer() signs a package and publishes it with its manifest, checked() fetches the
 * offer, and expect_untouched() proves that a refusal left the old program in place. Later tests
 * go through UpdaterService and the process-wide commands, which share state between tests and so
 * are reset. The flow tests are built only when the build supplies a test secret key; the event
 * format test at the end needs none.
 */
#include "updater/updater.hpp"

#include <gtest/gtest.h>

#include <memory>

#include <fmt/format.h>

#include "config/build_settings.hpp"
#include "test_support/temp_dir.hpp"
#include "updater/https_test_server.hpp"
#include "updater/minisign.hpp"
#include "updater/signing_test_support.hpp"
#include "updater/updater_commands.hpp"
#include "updater/updater_service.hpp"

namespace zeft::updater {
namespace {

namespace fs = std::filesystem;
using test::HttpsTestServer;
using test::read_file;
using test::write_file;

// The version every flow test claims to be running; offers are judged newer or older against it.
constexpr const char* running = "1.0.76";

#ifdef ZEFT_UPDATER_TEST_SECRET_KEY

// A loopback HTTPS server under its own test authority, a program folder
// holding the "installed" version, and the build's (test) public key.
class UpdateFlow : public ::testing::Test {
 protected:
  // The authority comes first because the server needs its certificate. The program folder gets a
  // runnable script that prints its version and a file that no new package should carry over, so a
  // test can tell a replaced folder from an untouched or merged one.
  void SetUp() override {
    pki_ = test::TestPki::make(dir_.path());
    server_ = std::make_unique<HttpsTestServer>(pki_);
    app_ = dir_.path() / "app";
    fs::create_directories(app_ / "resources");
    write_file(app_ / "zeft", "#!/bin/sh\necho 1.0.76\n");
    fs::permissions(app_ / "zeft", fs::perms::owner_all);
    write_file(app_ / "resources" / "old-only.txt", "from 1.0.76\n");
  }

  // Built afresh on each call, so a test can change its copy (endpoints, limits, authority)
  // without affecting later calls.
  UpdaterConfig config() const {
    UpdaterConfig c;
    c.endpoints = {server_->url("/latest.json")};
    c.pubkey = std::string(config::settings::updater_pubkey);  // the build setting
    // Fixed rather than taken from current_target(), so that it matches the one platform key in
    // manifest() whatever machine runs the tests.
    c.target = "linux-x86_64";
    // Makes the client accept the loopback server's certificate, which this test authority issued.
    c.https.ca_file = pki_.ca_cert;
    c.https.connect_timeout_s = 5;
    c.https.stall_timeout_s = 5;
    return c;
  }

  // The signature text is Base64-encoded as a whole before it enters the manifest, which is the
  // form Update::signature carries. The date and notes are fixed so that tests can compare the
  // resulting JSON exactly.
  static std::string manifest(const std::string& version, const std::string& url, const std::string& signature) {
    nlohmann::json j = {{"version", version},
                        {"notes", "Notes for " + version},
                        {"pub_date", "2026-12-01T10:00:00Z"},
                        {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", base64_encode(signature)}}}}}};
    return j.dump();
  }

  // Serves a manifest offering `version`, with `package` signed by `secret_key`
  // under `trusted_comment`.
  void offer(const std::string& version, const fs::path& package, const std::string& trusted_comment,
             const fs::path& secret_key = ZEFT_UPDATER_TEST_SECRET_KEY) {
    // The signature covers the file as it is now. A test that wants a mismatch replaces the
    // package route after calling offer(), which leaves the manifest and its signature as they
    // were.
    std::string signature = test::sign(package, secret_key, trusted_comment);
    server_->route("/latest.json", {200, manifest(version, server_->url("/zeft.tar.gz"), signature), {}, true, {}});
    server_->route("/zeft.tar.gz", {200, read_file(package), {}, true, {}});
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the check
  // fails, the test is marked as failed and goes on with an empty Update instead of dereferencing
  // nothing.
  Update checked() {
    auto update = check(config(), running);
    EXPECT_TRUE(update) << update.error();
    EXPECT_TRUE(update && *update);
    return update && *update ? **update : Update{};
  }

  // The program folder still holds 1.0.76, and no temporary sibling is left.
  void expect_untouched() {
    EXPECT_EQ(read_file(app_ / "zeft"), "#!/bin/sh\necho 1.0.76\n");
    EXPECT_TRUE(fs::exists(app_ / "resources" / "old-only.txt"));
    // Looks in the parent of the program folder, since the temporary folders sought here would lie
    // beside "app" and not inside it.
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".app.update-"), std::string::npos) << entry.path();
    }
  }

  InstallTarget target() const { return {app_, "zeft"}; }

  // Declared first and so destroyed last: the server is gone before the folder that holds its
  // certificates is removed.
  zeft::test::TempDir dir_;
  test::TestPki pki_;
  std::unique_ptr<HttpsTestServer> server_;
  fs::path app_;
};

// An offer that is not newer is a success holding nothing, not an error. The same holds for a 204
// answer, which has no manifest to read.
TEST_F(UpdateFlow, CurrentWhenNothingNewerIsOffered) {
  auto package = test::make_package(dir_.path(), "1.0.76");
  // Equal, older, and a pre-release of the running version: 1.0.76-rc.1 sorts before 1.0.76, so it
  // is no update either.
  for (const char* offered : {"1.0.76", "1.0.75", "1.0.76-rc.1"}) {
    offer(offered, package, std::string("version:") + offered);
    auto update = check(config(), running);
    ASSERT_TRUE(update) << update.error();
    EXPECT_FALSE(*update) << offered;
  }
  server_->route("/latest.json", {204, "", {}, true, {}});
  auto none = check(config(), running);
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(*none);
}

// The whole successful path: check, download, verify, replace the folder, then run the new
// program.
TEST_F(UpdateFlow, AvailableThenInstalledIntoTheProgramFolder) {
  auto package = test::make_package(dir_.path(), "1.0.77");
  // The trusted comment may carry other fields beside the version; here a file name follows it.
  offer("1.0.77", package, "version:1.0.77 file:zeft-1.0.77.tar.gz");

  Update update = checked();
  EXPECT_EQ(update.version, "1.0.77");
  EXPECT_EQ(update.current_version, "1.0.76");
  EXPECT_EQ(update.notes, "Notes for 1.0.77");
  nlohmann::ordered_json shown = to_json(update);
  EXPECT_EQ(shown.dump(),
            R"({"version":"1.0.77","currentVersion":"1.0.76","date":"2026-12-01T10:00:00Z","body":"Notes for 1.0.77"})");

  std::vector<DownloadEvent> events;
  auto installed = download_and_install(config(), update, running, target(),
                                        [&](const DownloadEvent& e) { events.push_back(e); });
  ASSERT_TRUE(installed) << installed.error();
  // The answered path is the resolved one, which can differ from app_ when the temporary folder is
  // reached through a symbolic link.
  EXPECT_EQ(*installed, fs::weakly_canonical(app_) / "zeft");

  // Started with the size, progress adding up to it, finished last.
  auto size = fs::file_size(package);
  // At least one progress event must lie between started and finished, or the sum below would have
  // nothing to add.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().kind, DownloadEvent::Kind::started);
  EXPECT_EQ(events.front().content_length, size);
  EXPECT_EQ(events.back().kind, DownloadEvent::Kind::finished);
  std::uint64_t sum = 0;
  // Skips the first and last events, which were checked above. With five events, indexes 1 to 3
  // must be progress.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, DownloadEvent::Kind::progress);
    sum += events[i].chunk_length;
  }
  EXPECT_EQ(sum, size);

  // The folder now holds exactly the package's files.
  EXPECT_EQ(read_file(app_ / "zeft"), "#!/bin/sh\necho 1.0.77\n");
  EXPECT_EQ(read_file(app_ / "resources" / "version.txt"), "1.0.77\n");
  // Shows that the folder was replaced as a whole and the package was not unpacked over the old
  // files.
  EXPECT_FALSE(fs::exists(app_ / "resources" / "old-only.txt"));
  // Running the file also proves that it is still executable after unpacking, which comparing its
  // text would not show.
  auto ran = run_program({(app_ / "zeft").string()}, std::chrono::seconds(5));
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->output, "1.0.77\n");
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".app.update-"), std::string::npos) << entry.path();
  }
  // The install works from the Update it was given: the manifest is fetched once, by the check,
  // and the package once.
  EXPECT_EQ(server_->requests(), (std::vector<std::string>{"/latest.json", "/zeft.tar.gz"}));
}

// Each case passes the check, since the manifest itself is well formed, and must fail in the
// install with its own message and the old program still in place.
TEST_F(UpdateFlow, BadSignaturesAreRefusedAndNothingIsReplaced) {
  auto package = test::make_package(dir_.path(), "1.0.77");
  // A second valid key pair, so that the first case fails on whose key signed and not on a damaged
  // signature.
  auto other = test::make_key_pair(dir_.path(), "stranger");
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* error;
  } cases[] = {
      {"signed with another key", [&] { offer("1.0.77", package, "version:1.0.77", other.secret_key); },
       "the update was signed with a different key than this program trusts"},
      {"package altered after signing",
       [&] {
         offer("1.0.77", package, "version:1.0.77");
         std::string bytes = read_file(package);
         // Flips one bit in the middle and keeps the length, so the download completes and the
         // signature check has to catch it.
         bytes[bytes.size() / 2] ^= 0x01;
         server_->route("/zeft.tar.gz", {200, bytes, {}, true, {}});
       },
       "the update package's signature does not verify"},
      {"signature of another file",
       [&] {
         // The signature is genuine, from the right key and with the right version, but it was
         // made over other bytes. Key and version alone must not be enough.
         auto decoy = dir_.path() / "decoy";
         write_file(decoy, "something else");
         std::string signature = test::sign(decoy, ZEFT_UPDATER_TEST_SECRET_KEY, "version:1.0.77");
         server_->route("/latest.json",
                        {200, manifest("1.0.77", server_->url("/zeft.tar.gz"), signature), {}, true, {}});
         server_->route("/zeft.tar.gz", {200, read_file(package), {}, true, {}});
       },
       "the update package's signature does not verify"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    Update update = checked();
    auto installed = download_and_install(config(), update, running, target(), {});
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), c.error);
    expect_untouched();
  }
}

// The manifest's version is not covered by the signature, so the version in the signed trusted
// comment decides. The three cases are a version that differs from the offer, a comment with no
// version, and a version that cannot be parsed.
TEST_F(UpdateFlow, AnOlderSignedPackageCannotBeOfferedAsNewer) {
  // A genuine, correctly signed older package, offered under a newer version.
  auto old_package = test::make_package(dir_.path(), "1.0.75");
  struct Case {
    const char* trusted_comment;
    const char* error;
  } cases[] = {
      {"version:1.0.75 file:zeft-1.0.75.tar.gz", "the signed package is version 1.0.75, not the offered 1.0.77"},
      {"timestamp:1700000000\tfile:zeft.tar.gz", "the update signature does not name the package's version"},
      {"version:one", "the update signature names a malformed version: invalid version \"one\": expected MAJOR.MINOR.PATCH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trusted_comment);
    offer("1.0.77", old_package, c.trusted_comment);
    Update update = checked();
    auto installed = download_and_install(config(), update, running, target(), {});
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), c.error);
    expect_untouched();
  }

  // The running version's own package, signed for what it is, offered by
  // someone who calls it newer: the signature binds 1.0.76, not newer than the running one.
  offer("1.0.76", test::make_package(dir_.path(), "1.0.76"), "version:1.0.76");
  // Built by hand because check() offers nothing when the manifest says 1.0.76 and 1.0.76 is
  // running. Offered and signed versions agree here, so the comparison with the running version
  // has to refuse it.
  Update replay{"1.0.76", running, std::nullopt, std::nullopt, server_->url("/zeft.tar.gz"), ""};
  replay.signature = base64_encode(test::sign(dir_.path() / "zeft-1.0.76.tar.gz", ZEFT_UPDATER_TEST_SECRET_KEY,
                                              "version:1.0.76"));
  auto installed = download_and_install(config(), replay, running, target(), {});
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "the signed package version 1.0.76 is not newer than the running 1.0.76");
  expect_untouched();
}

// When the size was announced, a lost connection shows up as a failed request. Without a size,
// half a package looks like a complete answer, and the signature check is what refuses it.
TEST_F(UpdateFlow, ABrokenDownloadIsRefusedWithNothingReplaced) {
  auto package = test::make_package(dir_.path(), "1.0.77");
  std::string bytes = read_file(package);
  struct Case {
    const char* name;
    HttpsTestServer::Reply reply;
    const char* error_start;
  } cases[] = {
      {"connection lost with the size announced", {200, bytes, {}, true, bytes.size() / 2},
       "the update could not be downloaded: request to "},
      {"connection lost without a size", {200, bytes, {}, false, bytes.size() / 2},
       "the update package's signature does not verify"},
      {"missing on the server", {404, "gone", {}, true, {}}, "the update could not be downloaded: HTTP 404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    offer("1.0.77", package, "version:1.0.77");
    // Replaces the good package route set by offer(), so the manifest stays valid and the failure
    // comes from the download.
    server_->route("/zeft.tar.gz", c.reply);
    Update update = checked();
    std::vector<DownloadEvent> events;
    auto installed =
        download_and_install(config(), update, running, target(), [&](const DownloadEvent& e) { events.push_back(e); });
    ASSERT_FALSE(installed);
    // Compares only the start, because the rest of a request failure holds an address with a
    // changing port.
    EXPECT_TRUE(installed.error().starts_with(c.error_start)) << installed.error();
    expect_untouched();
  }
}

// Covers both places where the limit applies: the announced length and the bytes that really
// arrive. Calls download_and_verify directly, so that the test owns the folder and can see that it
// is left empty.
TEST_F(UpdateFlow, APackagePastTheSizeLimitIsRefusedAndRemoved) {
  auto package = test::make_package(dir_.path(), "1.0.77");
  std::string bytes = read_file(package);
  struct Case {
    const char* name;
    HttpsTestServer::Reply reply;
    std::uint64_t limit;  // 0: the program's own
  } cases[] = {
      // The length the server announces is past 512 MiB: refused before any byte is kept.
      {"announced", {200, bytes, {{"Content-Length", std::to_string(package_limit_bytes + 1)}}, false, bytes.size()}, 0},
      // No length announced, and more arrives than the limit allows.
      {"arrived", {200, bytes, {}, false, {}}, bytes.size() - 1},
  };
  // The program's limit is 536870912 bytes, so the first case announces 536870913. The second sets
  // its limit one byte below the package's real size and announces nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    offer("1.0.77", package, "version:1.0.77");
    server_->route("/zeft.tar.gz", c.reply);
    Update update = checked();
    UpdaterConfig limited = config();
    limited.https.max_bytes = c.limit;
    fs::path folder = dir_.path() / (std::string("download-") + c.name);
    fs::create_directories(folder);
    auto downloaded = download_and_verify(limited, update, running, folder, {});
    ASSERT_FALSE(downloaded);
    // Mirrors the rule under test: a max_bytes of 0 means that package_limit_bytes applies.
    std::uint64_t limit = c.limit ? c.limit : package_limit_bytes;
    EXPECT_EQ(downloaded.error(), fmt::format("the update could not be downloaded: the answer is larger than {} bytes", limit));
    EXPECT_TRUE(fs::is_empty(folder));
    expect_untouched();
  }
  // Within the limit the same package is downloaded and kept.
  offer("1.0.77", package, "version:1.0.77");
  UpdaterConfig roomy = config();
  // Exactly the package's size, which shows that the limit itself is still allowed.
  roomy.https.max_bytes = bytes.size();
  fs::path folder = dir_.path() / "download-fits";
  fs::create_directories(folder);
  auto downloaded = download_and_verify(roomy, checked(), running, folder, {});
  ASSERT_TRUE(downloaded) << downloaded.error();
  EXPECT_EQ(read_file(*downloaded), bytes);
}

// The signature and version are good, so the refusal comes from the installer, which must notice
// the absent program before the old folder is lost.
TEST_F(UpdateFlow, APackageWithoutTheProgramIsNotInstalled) {
  auto package = test::make_package(dir_.path(), "1.0.77", /*with_program=*/false);
  offer("1.0.77", package, "version:1.0.77");
  auto installed = download_and_install(config(), checked(), running, target(), {});
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "the update package does not contain the program zeft");
  expect_untouched();
}

// First a redirect that must work, then the addresses, redirects and certificates that must be
// refused. These cases concern check() and install nothing.
TEST_F(UpdateFlow, OnlyVerifiedHttpsOnTheSameHost) {
  auto package = test::make_package(dir_.path(), "1.0.77");
  offer("1.0.77", package, "version:1.0.77");
  UpdaterConfig c = config();

  // A redirect on the same host is followed.
  server_->route("/moved.json", {302, "", {{"Location", server_->url("/latest.json")}}, true, {}});
  c.endpoints = {server_->url("/moved.json")};
  auto followed = check(c, running);
  ASSERT_TRUE(followed) << followed.error();
  ASSERT_TRUE(*followed);

  struct Case {
    const char* name;
    std::function<void(UpdaterConfig&)> arrange;
    std::string error_start;
  } cases[] = {
      {"plain http", [&](UpdaterConfig& u) { u.endpoints = {"http://127.0.0.1:" + std::to_string(server_->port()) + "/latest.json"}; },
       "refusing an address that is not HTTPS: http://"},
      {"redirect to another host",
       [&](UpdaterConfig& u) {
         // The same server and port, but reached as "localhost" instead of 127.0.0.1. Hosts are
         // compared as written, so this counts as another host.
         server_->route("/elsewhere.json", {302, "", {{"Location", server_->url("/latest.json", "localhost")}}, true, {}});
         u.endpoints = {server_->url("/elsewhere.json")};
       },
       "refusing a redirect to another host: https://localhost:"},
      {"redirect to plain http",
       [&](UpdaterConfig& u) {
         server_->route("/downgrade.json",
                        {301, "", {{"Location", "http://127.0.0.1:" + std::to_string(server_->port()) + "/latest.json"}}, true, {}});
         // The first address is HTTPS, so the rule has to be applied again to the redirect's
         // target.
         u.endpoints = {server_->url("/downgrade.json")};
       },
       "refusing a redirect to an address that is not HTTPS: http://"},
      {"certificate from an unknown authority",
       [&](UpdaterConfig& u) { u.https.ca_file = test::TestPki::make(dir_.path(), "stranger").ca_cert; },
       "request to https://127.0.0.1:"},
      {"server error", [&](UpdaterConfig& u) { u.endpoints = {server_->url("/nothing-here")}; },
       "the update server answered HTTP 404 for "},
      {"no endpoint", [&](UpdaterConfig& u) { u.endpoints.clear(); }, "no update address is configured"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Each case starts from the good configuration, so one changed setting is the cause of each
    // failure.
    UpdaterConfig u = config();
    tc.arrange(u);
    auto update = check(u, running);
    ASSERT_FALSE(update);
    EXPECT_TRUE(update.error().starts_with(tc.error_start)) << update.error();
  }
}

TEST_F(UpdateFlow, ACertificateForAnotherNameIsRefused) {
  // Signed by the trusted authority, but for another host name.
  auto pki = test::TestPki::make(dir_.path(), "other-name", "DNS:updates.example");
  HttpsTestServer server(pki);
  // If the connection were accepted, this 204 would make check() succeed with no update, so the
  // expected failure cannot come from the answer.
  server.route("/latest.json", {204, "", {}, true, {}});
  UpdaterConfig c = config();
  c.endpoints = {server.url("/latest.json")};
  c.https.ca_file = pki.ca_cert;
  auto update = check(c, running);
  ASSERT_FALSE(update);
  EXPECT_TRUE(update.error().starts_with("request to https://127.0.0.1:")) << update.error();
  // No request was recorded: the connection was given up before any HTTP was sent.
  EXPECT_TRUE(server.requests().empty());
}

// Follows one service from the check through the install to the next check, watching what
// program() answers before and after.
TEST_F(UpdateFlow, TheServiceHoldsFoundUpdatesForTheShellAndKnowsWhatToRelaunch) {
  auto package = test::make_package(dir_.path(), "1.0.77");
  offer("1.0.77", package, "version:1.0.77");
  UpdaterService service(config(), running, target());
  EXPECT_EQ(service.program(), app_ / "zeft");

  auto found = service.check();
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->dump(),
            R"({"rid":1,"version":"1.0.77","currentVersion":"1.0.76","date":"2026-12-01T10:00:00Z","body":"Notes for 1.0.77"})");

  // An unknown number is refused before anything is downloaded. An empty emit function is
  // accepted.
  auto unknown = service.download_and_install(99, {});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "no update 99 to install; check for updates again");
  expect_untouched();

  std::vector<std::string> events;
  auto installed = service.download_and_install(1, [&](const Json& e) { events.push_back(e.dump()); });
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_TRUE(installed->is_null());
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), fmt::format(R"({{"event":"Started","data":{{"contentLength":{}}}}})", fs::file_size(package)));
  EXPECT_EQ(events.back(), R"({"event":"Finished"})");
  EXPECT_EQ(service.program(), fs::weakly_canonical(app_) / "zeft");
  EXPECT_EQ(read_file(app_ / "zeft"), "#!/bin/sh\necho 1.0.77\n");

  // The service still compares with the version it was built with, 1.0.76, so an offer of 1.0.76
  // answers null.
  offer("1.0.76", test::make_package(dir_.path(), "1.0.76"), "version:1.0.76");
  auto current = service.check();
  ASSERT_TRUE(current) << current.error();
  EXPECT_TRUE(current->is_null());
}

// Records the events a command emits.
class RecordingSink final : public EventSink {
 public:
  // Keeps the payload as text, so that tests can compare the exact JSON, and reports success for
  // every event.
  std::expected<void, std::string> emit(std::string_view name, const Json& payload) override {
    events.emplace_back(std::string(name), payload.dump());
    return {};
  }
  std::vector<std::pair<std::string, std::string>> events;
};

// Walks through the commands in the order the page meets them: not set up, checked, called without
// a rid, installed.
TEST_F(UpdateFlow, TheCommandsCheckAndInstallThroughTheProcessUpdater) {
  RecordingSink sink;
  AppHandle app(sink);
  Arguments none("updater|check", Json::object());
  // The updater belongs to the process, not the fixture, so whatever an earlier test left behind
  // is cleared first.
  use_updater_service(nullptr);
  auto refused = updater_check_command(Call{"updater|check", none, app});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), Json(not_set_up_text));

  auto package = test::make_package(dir_.path(), "1.0.77");
  offer("1.0.77", package, "version:1.0.77");
  use_updater_service(std::make_unique<UpdaterService>(config(), running, target()));
  auto found = updater_check_command(Call{"updater|check", none, app});
  ASSERT_TRUE(found) << found.error().dump();
  ASSERT_TRUE(found->is_object());
  std::uint64_t rid = (*found)["rid"].get<std::uint64_t>();

  Arguments missing("updater|download_and_install", Json::object());
  // A missing rid is refused before the service is asked, so nothing is installed and
  // installed_program() stays empty.
  auto bad = updater_download_and_install_command(Call{"updater|download_and_install", missing, app});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), Json("invalid args `rid` for command `updater|download_and_install`: command "
                              "updater|download_and_install missing required key rid"));
  EXPECT_FALSE(installed_program());

  Arguments with_rid("updater|download_and_install", Json{{"rid", rid}});
  auto done = updater_download_and_install_command(Call{"updater|download_and_install", with_rid, app});
  ASSERT_TRUE(done) << done.error().dump();
  EXPECT_TRUE(done->is_null());
  ASSERT_GE(sink.events.size(), 3u);
  for (const auto& [name, payload] : sink.events) EXPECT_EQ(name, "updater://download");
  EXPECT_EQ(sink.events.back().second, R"({"event":"Finished"})");
  EXPECT_EQ(installed_program(), fs::weakly_canonical(app_) / "zeft");
  // Drops the service and the recorded path, both of which point into this test's temporary
  // folder.
  use_updater_service(nullptr);
}

// Endpoints and key are passed on unchanged, the version goes into the user agent, and the target
// and authority file keep their defaults. The third setting is not used by updater_config.
TEST(UpdaterConfig, TakesTheCompiledInSettings) {
  config::UpdaterSettings settings{{"https://download.zeft.app/latest.json"}, "a2V5", "passive"};
  auto c = updater_config(settings, "1.0.76");
  EXPECT_EQ(c.endpoints, settings.endpoints);
  EXPECT_EQ(c.pubkey, "a2V5");
  EXPECT_EQ(c.target, current_target());
  EXPECT_EQ(c.https.user_agent, "ZEFT Software/1.0.76");
  EXPECT_TRUE(c.https.ca_file.empty());
}

// Both bad answers are errors, unlike the empty success of a 204, so a broken server is not
// mistaken for "no update".
TEST_F(UpdateFlow, AMalformedManifestOrAnOversizedOneFailsTheCheck) {
  server_->route("/latest.json", {200, "{not json", {}, true, {}});
  auto bad = check(config(), running);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "the update manifest is not a JSON object");

  // 2 << 20 is 2097152 bytes, twice the manifest limit of 1048576. The message names the size and
  // not the JSON, so the limit acts before parsing.
  server_->route("/latest.json", {200, std::string(2 << 20, ' '), {}, true, {}});
  auto big = check(config(), running);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), "the answer is larger than 1048576 bytes");
}

#endif

// Fixes the exact text of each event, key order included, since the page depends on these names.
TEST(UpdateEvents, HaveTheFormTheInterfaceReads) {
  EXPECT_EQ(to_json(DownloadEvent{DownloadEvent::Kind::started, 1000, 0}).dump(),
            R"({"event":"Started","data":{"contentLength":1000}})");
  // An unannounced size is written as null; the key is not left out.
  EXPECT_EQ(to_json(DownloadEvent{DownloadEvent::Kind::started, std::nullopt, 0}).dump(),
            R"({"event":"Started","data":{"contentLength":null}})");
  EXPECT_EQ(to_json(DownloadEvent{DownloadEvent::Kind::progress, std::nullopt, 333}).dump(),
            R"({"event":"Progress","data":{"chunkLength":333}})");
  // A finished event has no data object at all, even though the struct still carries both fields.
  EXPECT_EQ(to_json(DownloadEvent{DownloadEvent::Kind::finished, std::nullopt, 0}).dump(), R"({"event":"Finished"})");
}

}  // namespace
}  // namespace zeft::updater
