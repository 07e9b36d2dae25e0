// What a child process is started with: program, arguments, directory, environment and the
// plan for its three standard handles.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/common/string.h"
#include "core/include/file/file.h"

namespace ChildProcess {

enum class StreamMode : std::uint32_t { Inherit = 0, Null = 1, File = 2, Pipe = 3 };

struct InputSettings {
  StreamMode Mode = StreamMode::Inherit;
  Common::String Path;  // for File
};

struct OutputSettings {
  StreamMode Mode = StreamMode::Inherit;
  Common::String Path;           // for File
  std::shared_ptr<o_file> Sink;  // receives the output for Pipe
};

struct Parameters {
  // The program first, then its arguments.
  std::vector<Common::String> Arguments;
  // Split like a shell's when Arguments is empty; the shell's command with UseShell.
  Common::String CommandLine;
  // "/bin/bash" "-c" in front of the command.
  bool UseShell = false;
  // Empty: the parent's.
  Common::String WorkingDirectory;
  // Not read on POSIX systems.
  bool ExtraFlag = false;
  Common::String ExtraText1;
  Common::String ExtraText2;
  Common::String ExtraText3;
  InputSettings StdIn;
  OutputSettings StdOut;
  OutputSettings StdErr;
  // Standard error goes where standard output goes; StdErr is ignored then.
  bool StdErrToStdOut = false;
  // Set over the parent's environment in the child.
  std::map<Common::String, Common::String> Environment;
  Common::String ExtraText4;
};

// A text as UTF-16 for errors and in its native form for the child. Ordered by the native
// bytes.
class NativeString {
 public:
  NativeString() = default;
  explicit NativeString(const Common::String& text);

  const Common::String& Wide() const noexcept { return wide_; }
  const std::string& Native() const noexcept { return native_; }

  friend bool operator<(const NativeString& a, const NativeString& b) noexcept {
    return a.native_ < b.native_;
  }

 private:
  Common::String wide_;
  std::string native_;
};

}  // namespace ChildProcess
