// The toolkit's start and the threads it would start on demand, kept within
// reach of a small address space (see qgapptlk.h).

#include "qgapptlk.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <new>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QScreen>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <QThreadPool>

#include "qgdta.h"

namespace {

// The stack of each of the toolkit's threads under a limit on the address
// space. Their work needs little: the pool's threads fill spans of a few
// thousand pixels (on macOS, where Qt's pool threads get the system's
// 512 KiB, they do the same), the event reader waits on the display's
// socket, the D-Bus thread runs an event loop.
constexpr size_t kSmallStack = size_t{512} << 10;
// The drawing threads of the pool at most: a fill is cut into parts of 64
// lines, and more threads than 4 bring little to the fills of a window.
constexpr int kMostDrawingThreads = 4;
// Room asked beyond a thread's stack before it is started: its share of the
// allocator and whatever the program does meanwhile on another thread.
constexpr size_t kThreadMargin = size_t{1} << 20;
// Room asked beyond the D-Bus thread's stack: the D-Bus library, loaded
// when the first connection is made, and the connection itself.
constexpr size_t kBusMargin = size_t{3} << 20;
// What the toolkit's platform takes as it is loaded: its libraries, the
// connection to the display and its event reader.
constexpr size_t kPlatformRoom = size_t{16} << 20;
// What a window takes beyond its image: fonts, styles, menus.
constexpr size_t kWindowBytes = size_t{2} << 20;
// A message box: its image (a few hundred pixels a side), its widgets and
// the text's glyphs.
constexpr size_t kBoxRoom = size_t{1} << 20;

std::atomic<int> g_guards{0};
QtMessageHandler g_previousHandler = nullptr;
bool g_startGuarded = false;  // the guard of QGSGuardToolkitStart holds
bool g_stackChanged = false;
size_t g_previousStack = 0;
int g_drawingThreads = 0;

// The limit on the address space in KiB, 0 when there is none.
unsigned long long AddressLimitKiB() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<unsigned long long>(limit.rlim_cur) / 1024;
}

std::string LimitText() {
  const unsigned long long kib = AddressLimitKiB();
  if (kib == 0) return "";
  return " (the address space is limited to " + std::to_string(kib) + " KiB)";
}

// Writes the line and ends the process at once: the exit's own clean-up
// would wait for the toolkit's threads.
[[noreturn]] void EndWith(const std::string& prmLine) {
  const std::string line = prmLine + "\n";
  std::fflush(stdout);
  std::fflush(stderr);
  ssize_t written = 0;
  while (written < static_cast<ssize_t>(line.size())) {
    const ssize_t n = write(2, line.data() + written, line.size() - static_cast<size_t>(written));
    if (n <= 0) break;
    written += n;
  }
  _exit(1);
}

// Qt's own words when it could not create a thread (QThread::start).
bool ThreadRefused(const QString& prmMessage) {
  return prmMessage.startsWith(QLatin1String("QThread::start: Thread creation error"));
}

// While the toolkit starts, what it cannot start ends the program: a thread
// refused would be waited for without end, and a fatal error would abort.
// Every message is still written as Qt writes it.
void GuardMessages(QtMsgType prmType, const QMessageLogContext& prmContext,
                   const QString& prmMessage) {
  if (g_previousHandler != nullptr) g_previousHandler(prmType, prmContext, prmMessage);
  if (g_guards.load() == 0) return;
  if (ThreadRefused(prmMessage))
    EndWith(QGSNoRoomToStartLine("the toolkit could not start a thread it needs"));
  if (prmType == QtFatalMsg) {
    // Its platform is the toolkit's first need: under a limit on the address
    // space, a platform it could not load with little room left did not have
    // the room; otherwise Qt's own reason is said.
    if (AddressLimitKiB() != 0 && !QGSHasRoomFor(kPlatformRoom))
      EndWith(QGSNoRoomToStartLine("the toolkit could not load its platform"));
    const QString first = prmMessage.section(QLatin1Char('\n'), 0, 0).trimmed();
    EndWith("skedra: the toolkit could not start: " + first.toStdString() + LimitText());
  }
}

void Guard() {
  if (g_guards.fetch_add(1) == 0) g_previousHandler = qInstallMessageHandler(GuardMessages);
}

// The handler Qt had is put back; a message that another thread is writing
// meanwhile still goes to it.
void Unguard() {
  if (g_guards.fetch_sub(1) == 1) qInstallMessageHandler(g_previousHandler);
}

struct Guarded {
  Guarded() { Guard(); }
  ~Guarded() { Unguard(); }
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;
};

// Under a limit on the address space, the threads made with the system's
// default attributes get small stacks until the toolkit's threads are
// started (the platform's event reader is made with the application).
void UseSmallStacks() {
  if (g_stackChanged || AddressLimitKiB() == 0) return;
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) != 0) return;
  size_t stack = 0;
  pthread_attr_getstacksize(&attr, &stack);
  if (stack > kSmallStack && pthread_attr_setstacksize(&attr, kSmallStack) == 0 &&
      pthread_setattr_default_np(&attr) == 0) {
    g_previousStack = stack;
    g_stackChanged = true;
  }
  pthread_attr_destroy(&attr);
}

void UseDefaultStacks() {
  if (!g_stackChanged) return;
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) != 0) return;
  if (pthread_attr_setstacksize(&attr, g_previousStack) == 0) pthread_setattr_default_np(&attr);
  pthread_attr_destroy(&attr);
  g_stackChanged = false;
}

// The pool's drawing threads, each started once the room for its stack is
// there, and kept for the whole run. Each one's first job waits until all
// are started, so that the pool makes a new thread for each.
int StartDrawingThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (pool == nullptr) return 0;  // the application is going away
  pool->setExpiryTimeout(-1);
  if (AddressLimitKiB() != 0) pool->setStackSize(static_cast<unsigned>(kSmallStack));
  const size_t stack = pool->stackSize() != 0 ? pool->stackSize() : QGSDefaultThreadStack();
  const int wanted = std::clamp(QThread::idealThreadCount(), 1, kMostDrawingThreads);
  pool->setMaxThreadCount(wanted);
  auto allStarted = std::make_shared<QSemaphore>(0);
  int started = 0;
  while (started < wanted && QGSHasRoomFor(stack + kThreadMargin)) {
    // A thread the system refuses ends the program here (GuardMessages).
    pool->start([allStarted] { allStarted->acquire(); });
    ++started;
  }
  allStarted->release(started);
  if (started > 0) pool->setMaxThreadCount(started);
  return started;
}

// Whether the platform shows windows on a display of a desktop, where the
// first window makes the accessibility bridge and its D-Bus connection.
bool PlatformWithDesktop() {
  const QString platform = QGuiApplication::platformName();
  return !platform.isEmpty() && platform != QLatin1String("offscreen") &&
         !platform.startsWith(QLatin1String("minimal"));
}

// The room of a window no larger than the screen (the login, the task
// window, a file dialog): the image it is painted into (on a display, the
// very image shared with the display) and what fonts, styles and menus
// take.
size_t WindowRoom() {
  size_t pixels = size_t{1024} * 768;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QSize size = screen->size() * screen->devicePixelRatio();
      pixels = std::max(pixels, static_cast<size_t>(std::max(size.width(), 0)) *
                                    static_cast<size_t>(std::max(size.height(), 0)));
    }
  return 4 * pixels + kWindowBytes;
}

void StartToolkitThreadsAsTheApplicationIsMade() { QGSStartToolkitThreads(); }

}  // namespace

bool QGSHasRoomFor(size_t prmBytes) {
  void* room =
      mmap(nullptr, prmBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  munmap(room, prmBytes);
  return true;
}

size_t QGSDefaultThreadStack() {
  size_t stack = 0;
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) == 0) {
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  }
  return stack != 0 ? stack : size_t{8} << 20;
}

std::string QGSNoRoomToStartLine(const std::string& prmWhat) {
  return "skedra: not enough memory to start: " + prmWhat + LimitText();
}

void QGSEndForLackOfRoom(const std::string& prmWhat) { EndWith(QGSNoRoomToStartLine(prmWhat)); }

void QGSGuardToolkitStart() {
  if (g_startGuarded) return;
  g_startGuarded = true;
  Guard();
  UseSmallStacks();
  qAddPreRoutine(StartToolkitThreadsAsTheApplicationIsMade);
}

void QGSStartToolkitThreads() {
  Guarded guarded;
  g_drawingThreads = StartDrawingThreads();
  if (g_drawingThreads == 0 && QThreadPool::globalInstance() != nullptr)
    QGSEndForLackOfRoom("no room for the toolkit's drawing threads");
  if (PlatformWithDesktop()) {
    if (!QGSHasRoomFor(QGSDefaultThreadStack() + kBusMargin))
      QGSEndForLackOfRoom("no room for the toolkit's D-Bus thread");
    // Starts the connection manager's thread and makes the session-bus
    // connection that the accessibility bridge will use; a thread refused
    // ends the program here (GuardMessages).
    QDBusConnection::sessionBus();
  }
  UseDefaultStacks();
  if (!QGSHasRoomFor(WindowRoom())) QGSEndForLackOfRoom("no room for the first window");
  // The guard of the program's start ends with the first application's
  // threads.
  if (g_startGuarded) {
    g_startGuarded = false;
    Unguard();
  }
}

bool QGSRoomForFileDialog() {
  try {
    QGSMemoryFaultAt(QGSMemoryFault::kFileDialogRoom);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return QGSHasRoomFor(QGSDefaultThreadStack() + kThreadMargin + WindowRoom());
}

bool QGSRoomForTaskWindow() { return QGSHasRoomFor(WindowRoom()); }

bool QGSRoomForBox() { return QGSHasRoomFor(kBoxRoom); }

int QGSToolkitDrawingThreads() { return g_drawingThreads; }
