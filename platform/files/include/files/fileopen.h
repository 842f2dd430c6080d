// Opening a file by name without ever waiting on what stands at the path.
//
// A name given by a person, a command line, an ini file or the environment
// may name a folder, a named pipe (whose open waits for a writer, or a
// reader), a device (/dev/zero never ends, /dev/null is always empty) or a
// socket. Every file the program and its libraries open by name is opened
// here: the open itself does not wait (O_NONBLOCK), only a regular file is
// kept, and its descriptor is made blocking again. What stood there instead,
// or why the system refused the open, is kept in a Fault and can be said in
// a few words.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace fileopen {

// What stands at a path in place of a regular file.
enum class Kind { None, Folder, Pipe, Device, Socket, Other };

// Which of the system's limits a path goes beyond.
enum class Limit { None, Name, Path };

struct Fault {
  int error = 0;           // the system's error number; 0 when only kind says it
  Kind kind = Kind::None;  // what is there instead of a regular file
  Limit limit = Limit::None;
  size_t length = 0;   // bytes of the name or the whole path beyond the limit
  size_t maximum = 0;  // the limit itself
};

// The longest name of one entry of a folder, and the longest whole path, in
// bytes without the terminator.
size_t MaxNameLength();
size_t MaxPathLength();

// True when no name in the path and not the whole path go beyond the
// system's limits; otherwise false with fault (when given) naming the limit.
bool WithinLimits(const char* path, Fault* fault);

// Opens the regular file at path with the open flags (O_RDONLY, O_WRONLY |
// O_CREAT, ...) and the protection of a new file. Returns the descriptor
// (close-on-exec, blocking), or -1 with fault (when given) saying why: the
// system's error, what stands there, or the limit the path goes beyond.
// Whatever is no regular file is never opened: what stands at the path is
// looked at first (a named pipe's reader or a device's open may act).
// It allocates nothing and makes only system calls that a signal handler
// may make (open, fstat, stat, fcntl, close), so a crash handler can use it.
int OpenRegular(const char* path, int flags, mode_t mode, Fault* fault);

// The same as a stream, with the standard library's mode letters ("r",
// "rb", "w", "a", "r+", ...); a new file gets the protection 0666 less the
// umask, as fopen gives it. nullptr with fault when it did not open.
FILE* OpenRegularStream(const char* path, const char* mode, Fault* fault);

// Reads the whole regular file at path into content, at most the length it
// had when it was opened (a file that grows meanwhile is read as it was).
// False with fault when it did not open or a read failed.
bool ReadRegular(const char* path, std::string* content, Fault* fault);

// A name that opens again the very file a descriptor holds (for a stream
// class that opens only by name).
std::string DescriptorPath(int descriptor);

// What stands at the path, in a few words: "a folder", "a named pipe", "a
// device", "a socket", "no regular file"; "" for Kind::None.
std::string What(Kind kind);
// The same words as a constant text, for a signal handler, which may not
// allocate.
const char* WhatText(Kind kind);

// The fault in a few words: "it is a folder", "it is a named pipe", "a name
// in the path has 300 bytes, at most 255 (File name too long)", or the
// system's own reason ("Permission denied").
std::string Describe(const Fault& fault);

}  // namespace fileopen
