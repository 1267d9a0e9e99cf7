// Temporary-file-and-rename writing of the command's output files.
#include "atomic_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <vector>

#include "commands.h"

namespace vexcld::tool {

namespace {

// The temporary file to remove when a signal ends the process. A fixed buffer: the handler
// may only touch async-signal-safe state.
char signalTempPath[4096];
volatile std::sig_atomic_t signalTempPathSet = 0;

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemoveTempOnSignal(int signalNumber) {
  if (signalTempPathSet != 0) ::unlink(signalTempPath);
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

std::string ErrnoText() { return std::strerror(errno); }

// Removes the temporary file unless it was renamed into place; owns the signal handlers
// for as long as the file exists.
class TempFile {
 public:
  explicit TempFile(const std::string& output) {
    const std::size_t slash = output.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "" : output.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // The writer picks the format by extension, so the temporary name keeps it at the end.
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    std::string pattern = directory + "." + name + ".XXXXXX" + extension;
    if (pattern.size() >= sizeof signalTempPath) {
      throw VexCldToolError(kExitOutput, output + ": path too long");
    }
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // Handlers first, so that no moment exists where the file is there and unguarded.
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
      struct sigaction action {};
      action.sa_handler = RemoveTempOnSignal;
      sigemptyset(&action.sa_mask);
      ::sigaction(kCleanupSignals[i], &action, &_previous[i]);
    }
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &old);
    const int fd = ::mkstemps(buffer.data(), static_cast<int>(extension.size()));
    if (fd >= 0) {
      std::memcpy(signalTempPath, buffer.data(), buffer.size());
      signalTempPathSet = 1;
    }
    const int savedErrno = errno;
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    if (fd < 0) {
      errno = savedErrno;
      RestoreHandlers();
      throw VexCldToolError(kExitOutput, output + ": cannot create a file in its directory: " +
                                             ErrnoText());
    }
    ::close(fd);
    _path = buffer.data();
  }

  ~TempFile() {
    if (!_path.empty()) ::unlink(_path.c_str());
    signalTempPathSet = 0;
    RestoreHandlers();
  }

  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& Path() const { return _path; }
  // The file is in place: nothing left to remove.
  void Release() {
    signalTempPathSet = 0;
    _path.clear();
  }

 private:
  void RestoreHandlers() {
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
      ::sigaction(kCleanupSignals[i], &_previous[i], nullptr);
    }
  }

  std::string _path;
  struct sigaction _previous[std::size(kCleanupSignals)] {};
};

// Flushes the written file to disk and gives it the mode a new file would get.
void Finish(const std::string& temp, const std::string& output) {
  const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw VexCldToolError(kExitOutput, output + ": " + ErrnoText());
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && ::fsync(fd) == 0;
  const int savedErrno = errno;
  ::close(fd);
  if (!ok) {
    errno = savedErrno;
    throw VexCldToolError(kExitOutput, output + ": " + ErrnoText());
  }
}

// Renames temp onto output; without force fails when output exists.
void MoveIntoPlace(const std::string& temp, const std::string& output, bool force) {
  if (force) {
    if (::rename(temp.c_str(), output.c_str()) == 0) return;
  } else {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, output.c_str(), RENAME_NOREPLACE) == 0) {
      return;
    }
    if (errno == EINVAL || errno == ENOSYS) {
      // A file system without no-replace rename: a hard link fails on an existing name too.
      if (::link(temp.c_str(), output.c_str()) == 0) {
        ::unlink(temp.c_str());
        return;
      }
    }
    if (errno == EEXIST) {
      throw VexCldToolError(kExitOutput, output + ": exists (use --force to overwrite)");
    }
  }
  throw VexCldToolError(kExitOutput, output + ": " + ErrnoText());
}

}  // namespace

void CheckOutputTarget(const std::string& input, const std::string& output, bool force) {
  try {
    io::FormatFromPath(output);
  } catch (const io::Error& error) {
    throw VexCldToolError(kExitUsage, error.what());
  }
  CheckOutputPlace({input}, output, force);
}

void CheckOutputPlace(const std::vector<std::string>& inputs, const std::string& output,
                      bool force) {
  struct stat target {};
  if (::stat(output.c_str(), &target) != 0) return;
  for (const std::string& input : inputs) {
    struct stat source {};
    if (::stat(input.c_str(), &source) == 0 && source.st_dev == target.st_dev &&
        source.st_ino == target.st_ino) {
      throw VexCldToolError(kExitUsage, output + ": is the input file; write to another file");
    }
  }
  if (S_ISDIR(target.st_mode)) throw VexCldToolError(kExitOutput, output + ": is a directory");
  if (!force) throw VexCldToolError(kExitOutput, output + ": exists (use --force to overwrite)");
}

void BlockOutputCleanupSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signalNumber : kCleanupSignals) sigaddset(&set, signalNumber);
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WriteBytesAtomically(const std::string& output, std::string_view bytes, bool force) {
  TempFile temp(output);
  std::FILE* file = std::fopen(temp.Path().c_str(), "wb");
  if (file == nullptr) throw VexCldToolError(kExitOutput, output + ": " + ErrnoText());
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int savedErrno = errno;
  if (std::fclose(file) != 0 || !written) {
    errno = written ? errno : savedErrno;
    throw VexCldToolError(kExitOutput, "cannot write " + output + ": " + ErrnoText());
  }
  Finish(temp.Path(), output);
  MoveIntoPlace(temp.Path(), output, force);
  temp.Release();
}

void WriteMeshAtomically(const std::string& output, const io::MeshData& mesh, bool force,
                         const io::WriteProgress& progress) {
  TempFile temp(output);
  try {
    io::WriteMesh(temp.Path(), mesh, progress);
  } catch (const io::Error& error) {
    throw VexCldToolError(kExitOutput, "cannot write " + output + ": " + error.what());
  }
  Finish(temp.Path(), output);
  MoveIntoPlace(temp.Path(), output, force);
  temp.Release();
}

}  // namespace vexcld::tool
