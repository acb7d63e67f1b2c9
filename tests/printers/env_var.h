// Sets an environment variable for the life of the object and puts the old
// value back.
#pragma once

#include <optional>
#include <string>

// platform/process.h and platform/thread.h both define plat::kStillActive, so
// the two calls are declared here rather than by including that header.
namespace plat {
bool SetEnvVar(const char* name, const char* value);
bool GetEnvVar(const char* name, std::string* value);
}  // namespace plat

class ScopedEnvVar {
 public:
  ScopedEnvVar(const char* name, const char* value) : name_(name) {
    std::string old;
    if (plat::GetEnvVar(name, &old)) old_ = old;
    plat::SetEnvVar(name, value);
  }
  ~ScopedEnvVar() { plat::SetEnvVar(name_.c_str(), old_ ? old_->c_str() : nullptr); }
  ScopedEnvVar(const ScopedEnvVar&) = delete;
  ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};
