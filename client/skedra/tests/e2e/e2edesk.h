// The desktop of the end-to-end tests: an X server of its own (Xvfb), the
// real program started on it with the scripted companion library, driven
// with xdotool (keys, clicks, drags as a person makes them) and read back
// from what it leaves: screenshots, the companion library's log, the
// database, the files it writes. Every wait polls for what it waits for.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib names that clash with the tests' own.
#undef Status
#undef None
#undef Bool

namespace e2e {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Polls the condition every 50 ms until it holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition, double seconds = 60) {
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// No thread of the process is running or waiting for a processor: it has
// done what it was given and waits for more (a process that has ended
// counts as idle). On a loaded machine a program that has not drawn yet is
// most often only waiting for a processor, with the screen unchanged.
inline bool Idle(pid_t pid) {
  if (pid <= 0) return true;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    const std::string stat = ReadAll(task.path() / "stat");
    const size_t end = stat.rfind(')');
    if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'R') return false;
  }
  return true;
}

inline bool HaveCommand(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command in the shell and gives its standard output.
inline std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

inline std::string Quote(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A fontconfig configuration of the test's own, in the folder: the
// system's, with a cache folder of the test's own first. Fontconfig writes
// the cache of a font folder whose cache is stale into the first cache
// folder it can write; a program that scans the fonts under a limit on its
// address space writes that cache short. Named by FONTCONFIG_FILE, it keeps
// such a cache in the test's folder: the machine's shared cache is read,
// never written. Extra font folders may be given. Gives the file's path.
inline fs::path OwnFontConfig(const fs::path& folder, const std::vector<fs::path>& fontFolders = {}) {
  const fs::path own = folder / "fontconfig";
  fs::create_directories(own / "cache");
  std::string system = "/etc/fonts/fonts.conf";
  if (const char* file = std::getenv("FONTCONFIG_FILE"); file != nullptr && file[0] == '/')
    system = file;
  else if (const char* path = std::getenv("FONTCONFIG_PATH"); path != nullptr && path[0] == '/')
    system = std::string(path) + "/fonts.conf";
  std::ofstream conf(own / "fonts.conf");
  conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
       << "<fontconfig>\n  <cachedir>" << (own / "cache").string() << "</cachedir>\n"
       << "  <include>" << system << "</include>\n";
  for (const fs::path& fonts : fontFolders) conf << "  <dir>" << fonts.string() << "</dir>\n";
  conf << "</fontconfig>\n";
  return own / "fonts.conf";
}

// One X server for the whole test program, started on the first call and
// ended when the program ends. "" when Xvfb is not installed.
class Xserver {
 public:
  static const std::string& Name() { return Instance().name_; }
  // The X server's process (-1 when there is none).
  static pid_t Pid() {
    Name();
    return Instance().pid_;
  }
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;

 private:
  static Xserver& Instance() {
    static Xserver display;
    return display;
  }
  Xserver() {
    if (!HaveCommand("Xvfb")) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-dpi",
             "96", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 30000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~Xserver() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid_ = -1;
  std::string name_;
};

// The tests' own connection to the test display. A window that goes away
// while it is looked at is no error that ends the test program.
inline ::Display* Connection() {
  static ::Display* x = [] {
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    return XOpenDisplay(Xserver::Name().c_str());
  }();
  return x;
}

// The screen, as the person sees it now.
inline QImage Screenshot() {
  ::Display* x = Connection();
  if (x == nullptr) return QImage();
  const Window root = DefaultRootWindow(x);
  XImage* shot = XGetImage(x, root, 0, 0, Xserver::kWidth, Xserver::kHeight, AllPlanes, ZPixmap);
  if (shot == nullptr) return QImage();
  QImage image(shot->width, shot->height, QImage::Format_RGB32);
  const bool direct = shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst &&
                      shot->red_mask == 0xFF0000 && shot->green_mask == 0xFF00 &&
                      shot->blue_mask == 0xFF;
  for (int y = 0; y < shot->height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    if (direct) {
      const auto* from = reinterpret_cast<const uint32_t*>(shot->data + y * shot->bytes_per_line);
      for (int xx = 0; xx < shot->width; ++xx) line[xx] = 0xFF000000 | from[xx];
    } else {
      for (int xx = 0; xx < shot->width; ++xx) line[xx] = 0xFF000000 | XGetPixel(shot, xx, y);
    }
  }
  XDestroyImage(shot);
  return image;
}

// The top-level window the screen shows at the point: a menu or a dialog
// over the task window is found here as soon as it is shown. 0 when none.
inline unsigned long WindowAt(QPoint at) {
  ::Display* x = Connection();
  if (x == nullptr) return 0;
  Window root = DefaultRootWindow(x), parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, root, &root, &parent, &children, &count) == 0) return 0;
  unsigned long found = 0;
  // The children come from the bottom of the stack to its top.
  for (unsigned i = count; i-- > 0 && found == 0;) {
    XWindowAttributes a;
    if (XGetWindowAttributes(x, children[i], &a) != 0 && a.map_state == IsViewable &&
        QRect(a.x, a.y, a.width, a.height).contains(at))
      found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

// xdotool on the test display.
inline void Xdo(const std::string& arguments) {
  Output("DISPLAY=" + Xserver::Name() + " xdotool " + arguments + " 2>/dev/null");
}

// The bounding rectangle of the pixels that differ between two images of
// one size inside an area (empty when none differ).
inline QRect Changed(const QImage& a, const QImage& b, QRect area = QRect()) {
  if (area.isNull()) area = a.rect();
  area = area.intersected(a.rect()).intersected(b.rect());
  int l = INT32_MAX, t = INT32_MAX, r = -1, bt = -1;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = area.left(); x <= area.right(); ++x)
      if (la[x] != lb[x]) {
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        bt = std::max(bt, y);
      }
  }
  return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, bt));
}

// Two screens alike; otherwise where they differ, with both kept in the
// folder under the name given.
inline ::testing::AssertionResult SameScreen(const QImage& a, const QImage& b,
                                             const fs::path& folder, const std::string& name) {
  if (a == b) return ::testing::AssertionSuccess();
  a.save(QString::fromStdString((folder / (name + "_a.png")).string()));
  b.save(QString::fromStdString((folder / (name + "_b.png")).string()));
  const QRect d = Changed(a, b);
  return ::testing::AssertionFailure()
         << name << ": the screens differ in (" << d.left() << ", " << d.top() << ") - ("
         << d.right() << ", " << d.bottom() << ")";
}

// The real program, started on the test display in a folder of its own;
// with a limit on the size of the files it writes (ulimit -f) and one on
// its address space (ulimit -v, addressLimitKiB; 0 for none) when they are
// given. Signals reach it as they reach a program started from a shell.
class Program {
 public:
  Program(const fs::path& folder, const std::vector<std::string>& arguments,
          const std::map<std::string, std::string>& environment,
          rlim_t fileSizeLimit = RLIM_INFINITY, long addressLimitKiB = 0)
      : folder_(folder) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      signal(SIGXFSZ, SIG_DFL);
      if (fileSizeLimit != RLIM_INFINITY) {
        rlimit limit{};
        if (getrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        limit.rlim_cur = fileSizeLimit;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      }
      const rlim_t limit = static_cast<rlim_t>(addressLimitKiB) * 1024;
      const rlimit address{limit, limit};
      if (addressLimitKiB > 0 && setrlimit(RLIMIT_AS, &address) != 0) _exit(126);
      // The screen as the tests measured it: no desktop's scaling, theme or
      // style.
      for (const char* name :
           {"WAYLAND_DISPLAY", "HDAEMON", "QT_QPA_PLATFORM", "SKEDRA_QUIT_AFTER_OPEN", "LANGUAGE",
            "HVDBGN", "HVDBGT", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI",
            "QT_QPA_PLATFORMTHEME", "QT_ENABLE_HIGHDPI_SCALING", "XDG_CURRENT_DESKTOP"})
        unsetenv(name);
      setenv("DISPLAY", Xserver::Name().c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      setenv("QT_STYLE_OVERRIDE", "Fusion", 1);
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      const int out = open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      const int err = open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv;
      std::vector<std::string> storage = {SKEDRA_EXE};
      storage.insert(storage.end(), arguments.begin(), arguments.end());
      for (std::string& s : storage) argv.push_back(s.data());
      argv.push_back(nullptr);
      execv(SKEDRA_EXE, argv.data());
      _exit(127);
    }
  }
  ~Program() {
    if (pid_ > 0 && Running()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Running() {
    if (exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return false;
    }
    return true;
  }
  // The exit code once the program ended by itself in time, else -1.
  int WaitExit(double seconds = 60) {
    WaitUntil([&] { return !Running(); }, seconds);
    return exited_ ? exitCode_ : -1;
  }

  // The X window of the task window (title given), once it is shown.
  bool WaitWindow(const std::string& title, double seconds = 60) {
    return WaitUntil(
        [&] {
          std::string ids = Output("DISPLAY=" + Xserver::Name() +
                                   " xdotool search --onlyvisible --name " + Quote(title) +
                                   " 2>/dev/null");
          if (ids.empty()) return false;
          window_ = ids.substr(0, ids.find('\n'));
          return true;
        },
        seconds);
  }
  const std::string& Window() const { return window_; }
  bool DialogShown(const std::string& title) {
    return !Output("DISPLAY=" + Xserver::Name() + " xdotool search --onlyvisible --name " +
                   Quote("^" + title + "$") + " 2>/dev/null")
                .empty();
  }
  // The titles of the program's windows on the screen, one a line.
  std::string Windows() {
    return Output("DISPLAY=" + Xserver::Name() +
                  " xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null");
  }
  // A dialog of the program (a window of its own, title given) is shown:
  // it gets the keys.
  bool WaitDialog(const std::string& title, double seconds = 60) {
    std::string id;
    const bool shown = WaitUntil(
        [&] {
          id = Output("DISPLAY=" + Xserver::Name() + " xdotool search --onlyvisible --name " +
                      Quote("^" + title + "$") + " 2>/dev/null");
          return !id.empty();
        },
        seconds);
    if (shown) Xdo("windowfocus --sync " + id.substr(0, id.find('\n')));
    return shown;
  }
  // The task window's position and size on the screen.
  QRect Geometry() const {
    const std::string out =
        Output("DISPLAY=" + Xserver::Name() + " xdotool getwindowgeometry --shell " + window_);
    auto value = [&](const char* key) {
      const size_t at = out.find(std::string(key) + "=");
      return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + std::strlen(key) + 1);
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
  }
  // Keys go to the task window: the pointer rests on it and it has the focus.
  void Focus() {
    Xdo("windowfocus " + window_);
  }
  // Keys as xdotool names them ("alt+e", "Down", "F3"), typed in order.
  void Keys(const std::string& keys) { Xdo("key --clearmodifiers --delay 40 " + keys); }
  void Click(QPoint at, int button = 1) {
    Xdo("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click " +
        std::to_string(button));
  }
  void DoubleClick(QPoint at) {
    Xdo("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
        " click --repeat 2 --delay 80 1");
  }
  // A drag as a hand makes it: press, move in steps, release.
  void Drag(QPoint from, QPoint to) {
    std::string steps;
    for (int i = 1; i <= 8; ++i) {
      const QPoint p = from + (to - from) * i / 8;
      steps += " mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " sleep 0.03";
    }
    Xdo("mousemove " + std::to_string(from.x()) + " " + std::to_string(from.y()) +
        " sleep 0.05 mousedown 1 sleep 0.05" + steps + " sleep 0.05 mouseup 1");
  }

  std::string Log() const { return ReadAll(folder_ / "log"); }
  // Lines of the companion library's log that begin with the text.
  std::vector<std::string> LogLines(const std::string& start) const {
    std::vector<std::string> lines;
    std::istringstream in(Log());
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(start, 0) == 0) lines.push_back(line);
    return lines;
  }
  // Waits until the log holds at least count lines beginning with start.
  bool WaitLog(const std::string& start, size_t count = 1, double seconds = 60) {
    return WaitUntil([&] { return LogLines(start).size() >= count; }, seconds);
  }
  QImage Shot() const { return Screenshot(); }
  // The program and the X server have done all they were given: neither
  // has a thread running or waiting for a processor.
  bool Idle() const { return e2e::Idle(pid_) && e2e::Idle(Xserver::Pid()); }
  // Waits until what the last action asked for is drawn: three screenshots
  // in a row, over a fifth of a second at least, are the same, and the
  // program and the X server were idle at the last two of them.
  QImage Settled(double seconds = 60) const {
    QImage last = Shot();
    auto since = std::chrono::steady_clock::now();
    int same = 0;
    WaitUntil(
        [&] {
          const bool idle = Idle();
          QImage now = Shot();
          if (now == last && idle) {
            ++same;
            return same >= 2 && std::chrono::steady_clock::now() - since >
                                    std::chrono::milliseconds(200);
          }
          last = now;
          same = 0;
          since = std::chrono::steady_clock::now();
          return false;
        },
        seconds);
    return last;
  }
  std::string Out() const { return ReadAll(folder_ / "out"); }
  std::string Err() const { return ReadAll(folder_ / "err"); }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exitCode_ = -1;
  std::string window_;
};

}  // namespace e2e
