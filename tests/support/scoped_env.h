// Environment settings of the platform (PRINTHOST_LANGID, PRINTHOST_WINVER, ...) changed for one test
// and restored afterwards.
#pragma once

#include <stdlib.h>

#include <string>

namespace testing_support {

// Sets (or, with NULL, removes) an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// The machine's user language, which also decides the user's country (and so the active paper list).
class ScopedLanguage : public ScopedEnv {
 public:
  explicit ScopedLanguage(const char* langid) : ScopedEnv("PRINTHOST_LANGID", langid) {}
};

}  // namespace testing_support
