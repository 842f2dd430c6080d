// Recorders for boxes and check reports of the message-library tests.
#pragma once

#include "msgcheck.h"
#include "msgtest_files.h"
#include "win/winshim.h"

namespace msgtest {

// Records every box and answers with the chosen answer (No by default).
struct BoxRecorder {
  static inline std::vector<std::string> texts;
  static inline std::vector<std::string> captions;
  static inline int answer = IDNO;
  static int answerer(const char* text, const char* caption, unsigned) {
    texts.push_back(text);
    captions.push_back(caption);
    return answer;
  }
  BoxRecorder() {
    texts.clear();
    captions.clear();
    answer = IDNO;
    winSetBoxAnswerer(answerer);
  }
  ~BoxRecorder() { winSetBoxAnswerer(nullptr); }
};

// Records every failed check.
struct CheckRecorder {
  static inline std::vector<std::string> expressions;
  static void hook(const char* expression, const char*, int) { expressions.push_back(expression); }
  CheckRecorder() {
    expressions.clear();
    msgSetCheckHook(hook);
  }
  ~CheckRecorder() { msgSetCheckHook(nullptr); }
  static bool saw(const std::string& e) {
    for (const auto& x : expressions)
      if (x == e) return true;
    return false;
  }
};

}  // namespace msgtest
