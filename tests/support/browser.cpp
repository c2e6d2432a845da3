// Headless Chromium for the picture tests, and the PNG decoding of its screenshots.
#include "tests/support/browser.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

extern char** environ;
#endif

#include "picture/svg_writer.h"
#include "support/bytes.h"
#include "tests/support/test_helpers.h"

namespace testing_support {

uint32_t Pixels::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
  const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
  return uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
}

Pixels Pixels::Part(int x, int y, int partWidth, int partHeight) const {
  Pixels part;
  part.width = partWidth;
  part.height = partHeight;
  part.rgb.reserve(size_t(partWidth) * size_t(partHeight) * 3);
  for (int row = y; row < y + partHeight; ++row) {
    for (int column = x; column < x + partWidth; ++column) {
      const uint32_t colour = At(column, row);
      for (int shift : {16, 8, 0}) part.rgb.push_back(uint8_t(colour >> shift));
    }
  }
  return part;
}

bool NearColour(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

Pixels DecodePng(const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < 8 || bytes.compare(1, 3, "PNG") != 0) return {};
  Pixels pixels;
  int channels = 0;
  std::string packed;
  for (size_t pos = 8; pos + 12 <= bytes.size();) {
    const uint32_t length = GetU32BE(data + pos);
    const std::string type = bytes.substr(pos + 4, 4);
    if (length > bytes.size() - pos - 12) return {};
    const uint8_t* body = data + pos + 8;
    if (type == "IHDR") {
      pixels.width = int(GetU32BE(body));
      pixels.height = int(GetU32BE(body + 4));
      if (body[8] != 8 || body[12] != 0 || (body[9] != 2 && body[9] != 6)) return {};
      channels = body[9] == 6 ? 4 : 3;
    } else if (type == "IDAT") {
      packed.append(reinterpret_cast<const char*>(body), length);
    }
    pos += 12 + length;
  }
  if (channels == 0 || pixels.width <= 0 || pixels.height <= 0) return {};
  const size_t stride = size_t(pixels.width) * size_t(channels);
  std::vector<uint8_t> raw((stride + 1) * size_t(pixels.height));
  uLongf rawSize = raw.size();
  if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK ||
      rawSize != raw.size())
    return {};
  std::vector<uint8_t> previous(stride, 0), line(stride);
  pixels.rgb.reserve(size_t(pixels.width) * size_t(pixels.height) * 3);
  for (int y = 0; y < pixels.height; ++y) {
    const uint8_t filter = raw[size_t(y) * (stride + 1)];
    const uint8_t* in = raw.data() + size_t(y) * (stride + 1) + 1;
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= size_t(channels) ? line[i - size_t(channels)] : 0;
      const int b = previous[i];
      const int c = i >= size_t(channels) ? previous[i - size_t(channels)] : 0;
      int predicted = 0;
      switch (filter) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: break;
      }
      line[i] = uint8_t(in[i] + predicted);
    }
    for (int x = 0; x < pixels.width; ++x) {
      for (int k = 0; k < 3; ++k) pixels.rgb.push_back(line[size_t(x) * size_t(channels) + size_t(k)]);
    }
    previous.swap(line);
  }
  return pixels;
}

// The distribution's Python, as the other checks use it; a version manager's
// `python3` on the PATH may take a second to start.
std::string XmlProblems(const std::vector<std::string>& files) {
  std::string command = "/usr/bin/python3 -c 'import sys, xml.dom.minidom\nfor f in sys.argv[1:]:\n"
                        "    try: xml.dom.minidom.parse(f)\n"
                        "    except Exception as e: print(f, e)' 2>&1";
  for (const std::string& file : files) command += " '" + file + "'";
  std::string output;
  const int code = RunCommand(command, output);
  return code == 0 ? output : "python3 failed: " + output;
}

#ifdef _WIN32
// Chromium is a program of the host; the Windows test program leaves the browser checks out.
bool Screenshot(const std::string&, int, int, Pixels&, std::string& log) {
  log = "no browser under Windows";
  return false;
}

bool RenderedText(const std::string&, std::string&, std::string& log) {
  log = "no browser under Windows";
  return false;
}

bool Screenshots(std::vector<View>&, std::string& log) {
  log = "no browser under Windows";
  return false;
}

bool RenderedTexts(std::vector<View>&, std::string& log) {
  log = "no browser under Windows";
  return false;
}
#else
namespace {

using Json = nlohmann::json;

std::string DecodeBase64(const std::string& text) {
  std::string bytes;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int value = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+'             ? 62
                : c == '/'             ? 63
                                       : -1;
    if (value < 0) continue;
    bits = bits << 6 | uint32_t(value);
    if ((count += 6) >= 8) {
      count -= 8;
      bytes.push_back(char((bits >> count) & 0xFF));
    }
  }
  return bytes;
}

// One headless Chromium for the whole test process, driven through the DevTools
// protocol on a pipe: starting a browser costs far more than any check, so every
// page is loaded into the same tab. The browser has a fresh empty profile and no
// network; it is closed when the process ends.
class BrowserSession {
 public:
  static BrowserSession& Get() {
    static BrowserSession session;
    return session;
  }
  BrowserSession(const BrowserSession&) = delete;
  BrowserSession& operator=(const BrowserSession&) = delete;

  // Starts the browser in the background; the first page waits for it.
  void StartSoon() {
    if (pid_ == 0 && failure_.empty() && !starter_.joinable()) starter_ = std::thread([this] { Begin(); });
  }

  // Loads `url` in a viewport of the given size and lets the page's own script
  // run; false with the reason in `log`.
  bool Load(const std::string& url, int width, int height, std::string& log) {
    Json result;
    return Navigate(url, width, height, log) &&
           Call("Runtime.evaluate", {{"expression", kFirstFrames}, {"awaitPromise", true}}, result, log);
  }

  // Loads `url` up to its load event.
  bool Navigate(const std::string& url, int width, int height, std::string& log) {
    return Ready(log) && Open(url, width, height, log);
  }

  // The frames of the open page, in order, each with a script context of its own
  // that sees the frame's document.
  bool FrameContexts(std::vector<int64_t>& contexts, std::string& log) {
    Json result;
    if (!Call("Page.getFrameTree", Json::object(), result, log)) return false;
    std::vector<Json> commands;
    for (const Json& child : result["frameTree"].value("childFrames", Json::array()))
      commands.push_back({{"method", "Page.createIsolatedWorld"},
                          {"params", {{"frameId", child["frame"].value("id", "")}, {"worldName", "checks"}}}});
    std::vector<Json> worlds;
    if (!CallAll(commands, worlds, log)) return false;
    contexts.clear();
    for (const Json& world : worlds) contexts.push_back(world.value("executionContextId", int64_t(0)));
    return true;
  }

  // Evaluates `expression` in each context at once; the values in `values`.
  bool EvaluateIn(const std::vector<int64_t>& contexts, const char* expression, std::vector<Json>& values,
                  std::string& log) {
    std::vector<Json> commands;
    for (int64_t context : contexts)
      commands.push_back({{"method", "Runtime.evaluate"},
                          {"params",
                           {{"expression", expression},
                            {"contextId", context},
                            {"awaitPromise", true},
                            {"returnByValue", true}}}});
    if (!CallAll(commands, values, log)) return false;
    for (Json& value : values) value = value["result"].value("value", Json());
    return true;
  }

  bool Capture(std::string& png, std::string& log) {
    Json result;
    if (!Call("Page.captureScreenshot", {{"format", "png"}}, result, log)) return false;
    png = DecodeBase64(result.value("data", ""));
    return true;
  }

  bool PageMarkup(std::string& markup, std::string& log) {
    Json result;
    if (!Call("Runtime.evaluate", {{"expression", kMarkup}, {"returnByValue", true}}, result, log)) return false;
    markup = result["result"].value("value", "");
    return true;
  }

  // A scratch file of the session's own.
  std::string File(const std::string& name) const { return profile_.File(name); }

  // Two frames: what the page's script does on load and its first frame is drawn.
  static constexpr const char* kFirstFrames =
      "document.fonts.ready.then(() => new Promise(done => "
      "requestAnimationFrame(() => requestAnimationFrame(done))))";
  static constexpr const char* kMarkup = "document.documentElement.outerHTML";

 private:
  BrowserSession() = default;

  bool Open(const std::string& url, int width, int height, std::string& log) {
    Json result;
    if (width != width_ || height != height_) {
      if (!Call("Emulation.setDeviceMetricsOverride",
                {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}}, result, log))
        return false;
      width_ = width;
      height_ = height;
    }
    // The open page again (at another fragment, or its file written anew) gets a
    // query it does not read: a new fragment alone would only move within the open
    // page, and a reload would bring back its form fields' state.
    std::string address = url;
    const size_t fragment = std::min(url.find('#'), url.size());
    if (url.compare(0, fragment, openPage_) == 0 && fragment == openPage_.size())
      address.insert(fragment, "?load=" + std::to_string(++reloads_));
    openPage_ = address.substr(0, std::min(address.find('#'), address.size()));
    loaded_.clear();
    if (!Call("Page.navigate", {{"url", address}}, result, log)) return false;
    if (result.contains("errorText")) {
      log = "loading " + url + ": " + result["errorText"].get<std::string>();
      return false;
    }
    if (!result.contains("loaderId")) {
      log = "loading " + url + ": no new page";
      return false;
    }
    // This page's load event, not a late one of the page before.
    const std::string loader = result.value("loaderId", "");
    while (loaded_.count(loader) == 0) {
      if (!Receive(log)) return false;
    }
    return true;
  }

  ~BrowserSession() {
    if (starter_.joinable()) starter_.join();
    if (pid_ <= 0) return;
    if (failure_.empty()) Send("Browser.close", Json::object(), false);
    close(toBrowser_);
    close(fromBrowser_);
    // The browser ends when its pipe closes; a hung one is not waited for long.
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      usleep(20000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  void Begin() {
    std::string log;
    if (!Start(log) && failure_.empty()) failure_ = log.empty() ? "the browser did not start" : log;
  }

  bool Ready(std::string& log) {
    if (starter_.joinable()) {
      starter_.join();
    } else if (pid_ == 0 && failure_.empty()) {
      Begin();
    }
    if (!failure_.empty()) {
      log = failure_;
      return false;
    }
    return true;
  }

  bool Start(std::string& log) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    // The tab the browser opens with shows a page of ours: the process that draws
    // our pages starts with the browser, not with the first check's page.
    WriteHostFile(profile_.File("start.html"), "<!DOCTYPE html><html><body></body></html>");
    // The browser reads commands on descriptor 3 and answers on 4.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 3);
    posix_spawn_file_actions_adddup2(&actions, out[1], 4);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string logFile = profile_.File("browser.log");
    posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {"chromium", "--headless", "--remote-debugging-pipe", "--disable-gpu",
                                     "--disable-quic", "--no-first-run", "--disable-background-networking",
                                     "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                                     "--force-device-scale-factor=1", "--user-data-dir=" + profile_.Path(),
                                     "file://" + profile_.File("start.html")};
    if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int started = posix_spawnp(&pid_, "chromium", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    toBrowser_ = in[1];
    fromBrowser_ = out[0];
    signal(SIGPIPE, SIG_IGN);
    if (started != 0) {
      pid_ = -1;
      log = "chromium: not found (tools/ensure-deps.sh test installs the browser)";
      return false;
    }
    // The checks use that first tab.
    Json result;
    std::string target;
    if (!Call("Target.getTargets", Json::object(), result, log)) return false;
    for (const Json& info : result.value("targetInfos", Json::array())) {
      if (info.value("type", "") == "page" && target.empty()) target = info.value("targetId", "");
    }
    if (target.empty()) {
      if (!Call("Target.createTarget", {{"url", "about:blank"}}, result, log)) return false;
      target = result.value("targetId", "");
    }
    if (!Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, result, log)) return false;
    session_ = result.value("sessionId", "");
    return Call("Page.enable", Json::object(), result, log) &&
           Call("Page.setLifecycleEventsEnabled", {{"enabled", true}}, result, log);
  }

  bool Send(const std::string& method, const Json& params, bool inSession) {
    Json message = {{"id", ++lastId_}, {"method", method}, {"params", params}};
    if (inSession && !session_.empty()) message["sessionId"] = session_;
    std::string text = message.dump();
    text.push_back('\0');
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = write(toBrowser_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }

  // Sends one command and waits for its answer, taking in the events on the way.
  bool Call(const std::string& method, const Json& params, Json& result, std::string& log) {
    std::vector<Json> results;
    if (!CallAll({{{"method", method}, {"params", params}}}, results, log)) return false;
    result = std::move(results[0]);
    return true;
  }

  // Sends every command ({"method", "params"}) before waiting for the first answer,
  // so that the browser works on them together.
  bool CallAll(const std::vector<Json>& commands, std::vector<Json>& results, std::string& log) {
    std::vector<int64_t> ids;
    for (const Json& command : commands) {
      const std::string method = command.value("method", "");
      if (!Send(method, command["params"], method.rfind("Target.", 0) != 0 && method != "Browser.close"))
        return Fail(method + ": the browser is gone", log);
      ids.push_back(lastId_);
    }
    results.clear();
    for (size_t i = 0; i < ids.size(); ++i) {
      while (answers_.count(ids[i]) == 0) {
        if (!Receive(log)) return false;
      }
      Json answer = std::move(answers_[ids[i]]);
      answers_.erase(ids[i]);
      if (answer.contains("error")) {
        log = commands[i].value("method", "") + ": " + answer["error"].dump();
        return false;
      }
      results.push_back(answer.value("result", Json::object()));
    }
    return true;
  }

  // Reads one message; a browser silent for 60 s or gone counts as failed.
  bool Receive(std::string& log) {
    for (;;) {
      const size_t end = buffer_.find('\0');
      if (end != std::string::npos) {
        Json message = Json::parse(buffer_.substr(0, end), nullptr, false);
        buffer_.erase(0, end + 1);
        if (message.is_discarded()) continue;
        if (message.contains("id") && message["id"].is_number_integer()) {
          const int64_t id = message["id"].get<int64_t>();
          answers_[id] = std::move(message);
        } else if (message.value("method", "") == "Page.lifecycleEvent") {
          const Json& event = message["params"];
          if (event.value("name", "") == "load") loaded_.insert(event.value("loaderId", ""));
        }
        return true;
      }
      pollfd wait = {fromBrowser_, POLLIN, 0};
      const int ready = poll(&wait, 1, 60000);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return Fail("the browser did not answer within 60 s", log);
      char chunk[65536];
      const ssize_t n = read(fromBrowser_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Fail("the browser ended", log);
      buffer_.append(chunk, size_t(n));
    }
  }

  bool Fail(const std::string& what, std::string& log) {
    failure_ = what + "\n" + ReadHostFile(profile_.File("browser.log"));
    log = failure_;
    return false;
  }

  TempDir profile_;
  std::thread starter_;  // a start in the background, until the first page
  pid_t pid_ = 0;
  int toBrowser_ = -1, fromBrowser_ = -1;
  int64_t lastId_ = 0;
  std::string session_;
  std::string buffer_;
  std::map<int64_t, Json> answers_;
  std::set<std::string> loaded_;  // the documents whose load event came
  int width_ = 0, height_ = 0;  // of the viewport
  std::string openPage_;  // the open page's address without its fragment
  int reloads_ = 0;
  std::string failure_;  // once the browser failed, every later call gives this
};

// A test program that runs browser suites alone (their ctest entry) starts the
// browser as it starts, so that its start-up overlaps the tests' own work. With
// other suites in the process it starts on first use: no thread of ours runs while
// they fork for their death tests.
class StartEarly : public testing::Environment {
  void SetUp() override {
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    bool browser = false;
    for (int i = 0; i < tests.total_test_suite_count(); ++i) {
      const testing::TestSuite& suite = *tests.GetTestSuite(i);
      if (!suite.should_run()) continue;
      if (std::string(suite.name()).rfind("Browser", 0) != 0) return;
      browser = true;
    }
    if (browser) BrowserSession::Get().StartSoon();
  }
};
[[maybe_unused]] testing::Environment* const kStartEarly = testing::AddGlobalTestEnvironment(new StartEarly);

// Every view in a frame of its own size, the frames one under another in one page.
bool LoadViews(std::vector<View>& views, bool shoot, std::string& log) {
  if (views.empty()) return true;
  BrowserSession& browser = BrowserSession::Get();
  // Frames outside the window would not be drawn, nor their scripts' frames run.
  std::string page = "<!DOCTYPE html><html><body style=\"margin:0\">";
  int width = 0, height = 0;
  for (const View& view : views) {
    page += "<iframe src=\"" + EscapeMarkup("file://" + view.file) +
            "\" style=\"display:block;border:0;width:" + std::to_string(view.width) +
            "px;height:" + std::to_string(view.height) + "px\"></iframe>";
    width = std::max(width, view.width);
    height += view.height;
  }
  WriteHostFile(browser.File("views.html"), page + "</body></html>");
  std::vector<int64_t> contexts;
  std::vector<Json> values;
  if (!browser.Navigate("file://" + browser.File("views.html"), width, height, log) ||
      !browser.FrameContexts(contexts, log))
    return false;
  if (contexts.size() != views.size()) {
    log = "the page of views holds " + std::to_string(contexts.size()) + " frames, not " + std::to_string(views.size());
    return false;
  }
  // Each frame's own fonts and first frames, as when its page is loaded alone.
  if (!browser.EvaluateIn(contexts, BrowserSession::kFirstFrames, values, log)) return false;
  Pixels all;
  if (shoot) {
    std::string png;
    if (!browser.Capture(png, log)) return false;
    all = DecodePng(png);
    if (all.width != width || all.height != height) {
      log = "the screenshot is no PNG this decoder reads, or not of the page's size";
      return false;
    }
  }
  if (!browser.EvaluateIn(contexts, BrowserSession::kMarkup, values, log)) return false;
  int top = 0;
  for (size_t i = 0; i < views.size(); ++i) {
    View& view = views[i];
    if (!values[i].is_string() || values[i].get<std::string>().empty()) {
      log = "no text from the page of " + view.file;
      return false;
    }
    view.dom = values[i].get<std::string>();
    if (shoot) view.pixels = all.Part(0, top, view.width, view.height);
    top += view.height;
  }
  return true;
}

}  // namespace

bool Screenshot(const std::string& file, int width, int height, Pixels& pixels, std::string& log) {
  BrowserSession& browser = BrowserSession::Get();
  std::string png;
  if (!browser.Load("file://" + file, width, height, log) || !browser.Capture(png, log)) return false;
  pixels = DecodePng(png);
  if (pixels.Empty()) log = "the screenshot is no PNG this decoder reads";
  return !pixels.Empty();
}

bool RenderedText(const std::string& file, std::string& dom, std::string& log) {
  BrowserSession& browser = BrowserSession::Get();
  return browser.Load("file://" + file, 800, 600, log) && browser.PageMarkup(dom, log) && !dom.empty();
}

bool Screenshots(std::vector<View>& views, std::string& log) { return LoadViews(views, true, log); }

bool RenderedTexts(std::vector<View>& views, std::string& log) { return LoadViews(views, false, log); }
#endif

}  // namespace testing_support
