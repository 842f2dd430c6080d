// The toolkit's start and the threads it would start on demand, kept within
// reach of a small address space.
//
// Qt starts some of its threads only when it first needs them, and then
// waits for them without looking whether they started: the raster paint
// engine cuts a large fill (a progress bar, a dialog's header, any window
// of a few hundred lines) into parts for the threads of the global thread
// pool and waits until every part is done; the first window shown on a
// desktop platform makes the accessibility bridge, which makes its
// session-bus connection on the thread of the D-Bus connection manager and
// waits for it; the platform's event reader (xcb) is a thread of its own,
// made with the application, without which no window gets its events. A
// thread the system refuses (its stack is address space, scarce under
// ulimit -v) leaves such a wait without an end: a window that never comes,
// a paint that never ends, a pool that cannot be emptied at the exit.
//
// So these threads are started up front, as the Qt application is made and
// before any window is shown, each once the system has shown that it has
// the room for it; the pool's threads never expire, so that the pool never
// starts another. Under a limit on the address space the toolkit's threads
// get stacks of 512 KiB instead of the system's 8 MiB. What cannot be
// started ends the program with one line on standard error and exit code 1
// before anything waits for it. The file dialog's own thread, started with
// each dialog, is refused up front: the dialog is shown only with its room.
#pragma once

#include <cstddef>
#include <string>

// Called by the program before anything may make the Qt application (the
// companion library makes it for its first dialog, the framework for the
// task window): from then until the toolkit's threads are started, a fatal
// error of the toolkit (a platform it could not load) or a thread it could
// not create ends the program with one line and exit code 1; under a limit
// on the address space the toolkit's threads made meanwhile (the platform's
// event reader) get small stacks; and QGSStartToolkitThreads runs as the
// application is made.
void QGSGuardToolkitStart();

// Starts the toolkit's threads up front: the global thread pool's drawing
// threads (as many as the processors allowed, 4 at most), which never
// expire, and, on a platform with windows on a display, the D-Bus
// connection manager's thread. Then makes sure of the room that the first
// window needs (an image of the screen and what fonts, styles and menus
// take). Runs again for every Qt application made later in the process.
// What cannot be started or has no room ends the program
// (QGSEndForLackOfRoom).
void QGSStartToolkitThreads();

// Whether there is the room for a file dialog of the companion library: its
// windows (none larger than the screen) and the thread that the toolkit
// starts with each such dialog to read the folder it shows, whose stack is
// of the system's default size. Without that thread, the dialog would show
// a folder without its files.
bool QGSRoomForFileDialog();

// Whether there is the room to show and paint the task window (as large as
// the screen at most) with its menus.
bool QGSRoomForTaskWindow();

// Whether there is the room for a message box.
bool QGSRoomForBox();

// The threads of the global pool that QGSStartToolkitThreads started.
int QGSToolkitDrawingThreads();

// Whether the system can still give prmBytes of address space: asked as a
// reservation that takes no memory, and given back at once.
bool QGSHasRoomFor(size_t prmBytes);

// The stack of a thread made with the system's default attributes.
size_t QGSDefaultThreadStack();

// The line that ends a start without the memory it needs, for prmWhat
// ("the texts could not be read"): "skedra: not enough memory to start:
// <what> (the address space is limited to N KiB)", without the part in
// brackets when the address space is not limited.
std::string QGSNoRoomToStartLine(const std::string& prmWhat);

// Writes that line on standard error and ends the process with exit code 1
// at once: nothing that waits for the toolkit's threads runs.
[[noreturn]] void QGSEndForLackOfRoom(const std::string& prmWhat);
