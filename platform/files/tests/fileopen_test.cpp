// Opening by name: what stands at the path is said, and nothing waits.
#include "files/fileopen.h"
#include "files/within.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using fileopen::Fault;
using fileopen::Kind;
using fileopen::Limit;

namespace {

using files_testing::HoldsWithin;

// Fixture whose SetUp builds a fresh folder under /tmp holding a regular file with one line, a
// folder, a named pipe, two links naming each other and a bound Unix socket; TearDown closes the
// socket and removes the whole folder, so each test starts from the same things.
class FileOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the pattern must be a writable array, and on
    // success the array holds the created folder's path.
    char pattern[] = "/tmp/fileopen.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
    std::ofstream(dir_ / "plain.txt") << "text\n";
    fs::create_directory(dir_ / "folder");
    ASSERT_EQ(0, mkfifo((dir_ / "pipe").c_str(), 0644));
    // The two relative links name each other, so following either never ends and an open through
    // them fails with ELOOP.
    fs::create_symlink("loop-b", dir_ / "loop-a");
    fs::create_symlink("loop-a", dir_ / "loop-b");
    // Binding an AF_UNIX socket creates the socket file at the path; the descriptor is kept only
    // so TearDown can close it.
    socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = (dir_ / "socket").string();
    // sun_path must also hold the terminating zero, so strcpy below stays inside the array only
    // while the name is shorter than it.
    ASSERT_LT(name.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, name.c_str());
    ASSERT_EQ(0, bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address));
  }
  void TearDown() override {
    // socket_ starts at -1, so a SetUp that stopped before socket() skips the close.
    if (socket_ >= 0) close(socket_);
    std::error_code ec;
    // The error_code overload keeps remove_all from throwing when the folder is gone or only
    // partly made.
    fs::remove_all(dir_, ec);
  }
  std::string At(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  int socket_ = -1;
};

// Expected outcome of one open: kind None with error 0 means the open must succeed; any other pair
// is the fault it must report.
struct Case {
  const char* name;  // at the folder of the test, or an absolute path
  int flags;
  Kind kind;
  int error;
};

// Each kind of thing at a path, opened to read and to write: only the
// regular file opens, and nothing waits for a writer or a reader.
TEST_F(FileOpen, OnlyARegularFileOpensAndNothingWaits) {
  // A named kind with error 0, as for the pipe or /dev/zero, means refused for what it is with no
  // system error, while the folder also carries EISDIR and the last three carry only the system's
  // error.
  const Case cases[] = {
      {"plain.txt", O_RDONLY, Kind::None, 0},
      {"plain.txt", O_WRONLY | O_APPEND, Kind::None, 0},
      {"new.txt", O_WRONLY | O_CREAT | O_TRUNC, Kind::None, 0},
      {"folder", O_RDONLY, Kind::Folder, EISDIR},
      {"folder", O_WRONLY | O_CREAT | O_TRUNC, Kind::Folder, EISDIR},
      {"pipe", O_RDONLY, Kind::Pipe, 0},
      {"pipe", O_WRONLY | O_CREAT | O_TRUNC, Kind::Pipe, 0},
      {"pipe", O_RDWR, Kind::Pipe, 0},
      {"socket", O_RDONLY, Kind::Socket, 0},
      {"/dev/null", O_RDONLY, Kind::Device, 0},
      {"/dev/zero", O_RDONLY, Kind::Device, 0},
      {"/dev/null", O_WRONLY | O_CREAT | O_TRUNC, Kind::Device, 0},
      {"missing.txt", O_RDONLY, Kind::None, ENOENT},
      {"plain.txt/below", O_RDONLY, Kind::None, ENOTDIR},
      {"loop-a", O_RDONLY, Kind::None, ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
    // Absolute names such as /dev/null are used as given; the others are joined to the test's
    // folder.
    const std::string path = c.name[0] == '/' ? c.name : At(c.name);
    // Each open runs in a child under a 5 second alarm, so an open of the pipe that waited for a
    // writer or reader ends the child by SIGALRM and fails the case instead of hanging the run.
    EXPECT_TRUE(HoldsWithin(5, [&] {
      Fault fault;
      const int fd = fileopen::OpenRegular(path.c_str(), c.flags, 0644, &fault);
      const bool opened = fd >= 0;
      if (opened) {
        // A returned descriptor must be back in blocking mode and marked close-on-exec.
        if ((fcntl(fd, F_GETFL) & O_NONBLOCK) != 0) return false;  // blocking again
        if ((fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) return false;
        close(fd);
      }
      // Success is expected only for the plain and new file cases; every other case must give -1
      // with exactly the listed kind and error.
      const bool wantOpen = c.kind == Kind::None && c.error == 0;
      return opened == wantOpen && fault.kind == c.kind && fault.error == c.error;
    }));
  }
}

// Whether the file at a path is opened, by anyone, while the watch lives.
class OpenWatch {
 public:
  // The inotify descriptor is nonblocking, so Opened never waits; IN_OPEN reports opens of the
  // watched path by any process.
  explicit OpenWatch(const std::string& path)
      : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (descriptor_ >= 0) watch_ = inotify_add_watch(descriptor_, path.c_str(), IN_OPEN);
  }
  ~OpenWatch() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  bool Watching() const { return descriptor_ >= 0 && watch_ >= 0; }
  // With IN_NONBLOCK a read with no queued event returns -1, so the answer is true only when at
  // least one open was recorded; the read also drains the queue.
  bool Opened() const {
    alignas(inotify_event) char buffer[4096];
    return read(descriptor_, buffer, sizeof buffer) > 0;
  }

 private:
  int descriptor_ = -1;
  int watch_ = -1;
};

// What is no regular file is only looked at, never opened: a pipe's open
// would release a writer waiting on it. A regular file is opened.
TEST_F(FileOpen, WhatIsNoRegularFileIsNeverOpened) {
  // The link to the pipe checks that following a link does not reach an open of the pipe either.
  fs::create_symlink(At("pipe"), At("to-pipe"));
  // The watch is armed before any call below, so an open of the pipe by any of them would be
  // queued.
  OpenWatch pipe(At("pipe"));
  ASSERT_TRUE(pipe.Watching());
  for (const char* name : {"pipe", "to-pipe"}) {
    SCOPED_TRACE(name);
    for (int flags : {O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_RDWR}) {
      Fault fault;
      EXPECT_EQ(-1, fileopen::OpenRegular(At(name).c_str(), flags, 0644, &fault));
      EXPECT_EQ(Kind::Pipe, fault.kind);
    }
    Fault fault;
    EXPECT_EQ(nullptr, fileopen::OpenRegularStream(At(name).c_str(), "r", &fault));
    std::string content;
    EXPECT_FALSE(fileopen::ReadRegular(At(name).c_str(), &content, &fault));
  }
  // No IN_OPEN event on the pipe shows that every refusal came from looking at it, not from
  // opening it.
  EXPECT_FALSE(pipe.Opened());
  OpenWatch plain(At("plain.txt"));
  ASSERT_TRUE(plain.Watching());
  // The regular file serves as a control: it shows the watch does see opens, and that a null fault
  // pointer is accepted.
  const int fd = fileopen::OpenRegular(At("plain.txt").c_str(), O_RDONLY, 0, nullptr);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_TRUE(plain.Opened());
}

TEST_F(FileOpen, StreamsTakeTheModeLettersAndRefuseWhatIsNoFile) {
  Fault fault;
  FILE* in = fileopen::OpenRegularStream(At("plain.txt").c_str(), "rb", &fault);
  ASSERT_NE(nullptr, in);
  char line[16] = "";
  EXPECT_NE(nullptr, std::fgets(line, sizeof line, in));
  EXPECT_STREQ("text\n", line);
  std::fclose(in);

  // Mode "a" appends, so the file ends as "text\nmore\n".
  FILE* out = fileopen::OpenRegularStream(At("plain.txt").c_str(), "a", &fault);
  ASSERT_NE(nullptr, out);
  std::fputs("more\n", out);
  std::fclose(out);
  std::ifstream back(At("plain.txt"));
  const std::string whole((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
  EXPECT_EQ("text\nmore\n", whole);

  // Opening the pipe to write would wait for a reader, so the refusals run in a child under the
  // time limit.
  EXPECT_TRUE(HoldsWithin(5, [&] {
    Fault f;
    return fileopen::OpenRegularStream(At("pipe").c_str(), "w", &f) == nullptr &&
           f.kind == Kind::Pipe && fileopen::OpenRegularStream("/dev/zero", "r", &f) == nullptr &&
           f.kind == Kind::Device;
  }));
  // An empty mode is refused with EINVAL; the unknown letter is checked only for the null result.
  EXPECT_EQ(nullptr, fileopen::OpenRegularStream(At("plain.txt").c_str(), "", &fault));
  EXPECT_EQ(EINVAL, fault.error);
  EXPECT_EQ(nullptr, fileopen::OpenRegularStream(At("plain.txt").c_str(), "q", &fault));
}

// A path too long says which limit: a name in it, or the whole path.
TEST_F(FileOpen, APathTooLongNamesTheLimit) {
  // One 300-byte name inside the path exceeds the 255-byte limit for a single name.
  const std::string longName = At(std::string(300, 'n'));
  std::string longPath = dir_.string();
  while (longPath.size() <= fileopen::MaxPathLength()) longPath += "/" + std::string(100, 'd');
  const struct {
    std::string path;
    Limit limit;
    size_t length;
    size_t maximum;
  } cases[] = {
      {longName, Limit::Name, 300, 255},
      {At(std::string(255, 'n')), Limit::None, 0, 0},  // at the limit: simply missing
      {longPath, Limit::Path, longPath.size(), 4095},
  };
  // Only the 255-byte name is within limits: it fails with ENOENT and zero lengths, while the
  // other two give ENAMETOOLONG with the length found and the maximum, and WithinLimits agrees.
  for (const auto& c : cases) {
    Fault fault;
    EXPECT_EQ(-1, fileopen::OpenRegular(c.path.c_str(), O_RDONLY, 0, &fault));
    EXPECT_EQ(c.limit, fault.limit);
    EXPECT_EQ(c.length, fault.length);
    EXPECT_EQ(c.maximum, fault.maximum);
    EXPECT_EQ(c.limit == Limit::None ? ENOENT : ENAMETOOLONG, fault.error);
    EXPECT_EQ(c.limit == Limit::None, fileopen::WithinLimits(c.path.c_str(), nullptr));
  }
}

// What cannot be read by whoever runs it says so (a child without root's
// rights when the tests run as root).
TEST_F(FileOpen, AnUnreadableFileGivesTheSystemsReason) {
  const std::string path = At("plain.txt");
  // Mode 0 takes all rights from the file; 0711 on the folder lets another user pass through it to
  // reach the file without listing it.
  ASSERT_EQ(0, chmod(path.c_str(), 0));
  ASSERT_EQ(0, chmod(dir_.c_str(), 0711));
  // The last argument drops the child to user 65534 when running as root, since root would pass
  // the mode bits.
  EXPECT_TRUE(HoldsWithin(
      5,
      [&] {
        Fault fault;
        return fileopen::OpenRegular(path.c_str(), O_RDONLY, 0, &fault) == -1 &&
               fault.error == EACCES && fileopen::Describe(fault) == std::strerror(EACCES);
      },
      true));
}

// Kinds give fixed words even when an errno such as ENXIO is present; plain errors give strerror;
// a length fault gives the length and the maximum, then strerror in parentheses.
TEST(FileOpenWords, EachFaultInAFewWords) {
  const struct {
    Fault fault;
    std::string words;
  } cases[] = {
      {{EISDIR, Kind::Folder}, "it is a folder"},
      {{0, Kind::Pipe}, "it is a named pipe"},
      {{ENXIO, Kind::Pipe}, "it is a named pipe"},
      {{0, Kind::Device}, "it is a device"},
      {{0, Kind::Socket}, "it is a socket"},
      {{0, Kind::Other}, "it is no regular file"},
      {{ENOENT}, std::strerror(ENOENT)},
      {{ELOOP}, std::strerror(ELOOP)},
      {{EACCES}, std::strerror(EACCES)},
      {{ENAMETOOLONG, Kind::None, Limit::Name, 300, 255},
       std::string("a name in the path has 300 bytes, at most 255 (") + std::strerror(ENAMETOOLONG) +
           ")"},
      {{ENAMETOOLONG, Kind::None, Limit::Path, 5000, 4095},
       std::string("the path has 5000 bytes, at most 4095 (") + std::strerror(ENAMETOOLONG) + ")"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.words, fileopen::Describe(c.fault));
}

// A whole file is read only from a regular file: a pipe, a device that
// never ends and a folder give their kind at once and nothing read.
TEST_F(FileOpen, AWholeFileIsReadOnlyFromARegularFile) {
  const struct {
    const char* name;
    bool read;
    Kind kind;
    int error;
  } cases[] = {
      {"plain.txt", true, Kind::None, 0},     {"pipe", false, Kind::Pipe, 0},
      {"/dev/zero", false, Kind::Device, 0},  {"folder", false, Kind::Folder, EISDIR},
      {"missing.txt", false, Kind::None, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.name[0] == '/' ? c.name : At(c.name);
    EXPECT_TRUE(HoldsWithin(5, [&] {
      // Content is preset, so each failed read must also leave it empty, not keep old text.
      std::string content = "left over";
      Fault fault;
      const bool read = fileopen::ReadRegular(path.c_str(), &content, &fault);
      return read == c.read && content == (c.read ? "text\n" : "") && fault.kind == c.kind &&
             fault.error == c.error;
    }));
  }
  // The words of a signal handler are those of What.
  for (Kind kind : {Kind::None, Kind::Folder, Kind::Pipe, Kind::Device, Kind::Socket, Kind::Other})
    EXPECT_EQ(fileopen::What(kind), fileopen::WhatText(kind));
}

// Reading the path that DescriptorPath gives for an open descriptor yields the file's first line,
// showing it names the same file.
TEST_F(FileOpen, TheDescriptorPathOpensTheSameFile) {
  const int fd = fileopen::OpenRegular(At("plain.txt").c_str(), O_RDONLY, 0, nullptr);
  ASSERT_GE(fd, 0);
  std::ifstream again(fileopen::DescriptorPath(fd));
  std::string line;
  EXPECT_TRUE(std::getline(again, line));
  EXPECT_EQ("text", line);
  close(fd);
}

}  // namespace
