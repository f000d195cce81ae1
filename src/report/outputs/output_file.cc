#include "report/outputs/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "report/base/report_errors.h"

namespace report {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// mkstemp's six letters after ".<name>.".
constexpr std::size_t kTempSuffix = 7;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary files alive, for the signal handler. It is changed only
// with those signals blocked, so that the handler never sees it half
// changed (the program's helper threads block every signal,
// core/helper_thread.h, so the handler runs on the thread that changes
// it); the strings it points into stay put while they are listed.
std::vector<const char*>& LiveTemps() {
  static std::vector<const char*>* temps = new std::vector<const char*>();
  return *temps;
}

class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kCleanupSignals) sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

void Track(const std::string& temp) {
  SignalsBlocked blocked;
  LiveTemps().push_back(temp.c_str());
}

void Untrack(const std::string& temp) {
  SignalsBlocked blocked;
  std::vector<const char*>& temps = LiveTemps();
  temps.erase(std::remove(temps.begin(), temps.end(), temp.c_str()),
              temps.end());
}

extern "C" void RemoveTempsAndEnd(int signal) {
  for (const char* temp : LiveTemps()) ::unlink(temp);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// True when `entry` is the temporary name of one of the outputs.
bool IsOutputTemp(std::string_view entry) {
  if (entry.size() <= 1 + kTempSuffix || entry.front() != '.') return false;
  const std::string_view suffix = entry.substr(entry.size() - kTempSuffix);
  if (suffix.front() != '.') return false;
  for (char c : suffix.substr(1)) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9');
    if (!letter) return false;
  }
  return IsOutputName(entry.substr(1, entry.size() - 1 - kTempSuffix));
}

// The entries of `dir` that are regular files, or an errno.
int PlainFiles(const std::string& dir, std::vector<std::string>* out) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return errno;
  errno = 0;
  while (const struct dirent* entry = ::readdir(d)) {
    struct stat st;
    if (::fstatat(::dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode)) {
      out->push_back(entry->d_name);
    }
  }
  const int error = errno;
  ::closedir(d);
  return error;
}

}  // namespace

bool IsOutputName(std::string_view name,
                  std::span<const std::string_view> names) {
  const std::string text(name);
  for (std::string_view pattern : names) {
    if (::fnmatch(std::string(pattern).c_str(), text.c_str(), FNM_PERIOD) ==
        0) {
      return true;
    }
  }
  return false;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    Untrack(temp_);
  }
}

core::Status OutputFile::Fail(const char* problem, int os_code) {
  return core::Status::Fail(errors::Output(path_, problem, os_code));
}

core::Status OutputFile::Create(const std::string& dir,
                                const std::string& name) {
  path_ = errors::JoinPath(dir, name);
  std::string pattern = errors::JoinPath(dir, "." + name + ".XXXXXX");
  {
    // The name is listed for the handler before a signal can come.
    SignalsBlocked blocked;
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return Fail("cannot create", errno);
    temp_ = std::move(pattern);
    Track(temp_);
  }
  // mkstemp makes the file private; an output is as readable as any file
  // the user creates.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd_, 0666 & ~mask) != 0) return Fail("cannot create", errno);
  buffer_.reserve(kBufferSize);
  return core::Status();
}

core::Status OutputFile::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) {
    RETURN_IF_ERROR(Flush());
    if (bytes.size() > kBufferSize) {
      buffer_.assign(bytes);
      return Flush();
    }
  }
  buffer_.append(bytes);
  return core::Status();
}

core::Status OutputFile::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("cannot write", errno);
    }
    if (n == 0) return Fail("cannot write", ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return core::Status();
}

core::Status OutputFile::Finish() {
  if (fd_ < 0) return core::Status();
  RETURN_IF_ERROR(Flush());
  if (::fsync(fd_) != 0) return Fail("cannot write", errno);
  const int closed = ::close(fd_);
  fd_ = -1;
  // A report of many periods holds many finished files until it commits.
  std::string().swap(buffer_);
  if (closed != 0) return Fail("cannot write", errno);
  return core::Status();
}

core::Status OutputFile::Commit() {
  RETURN_IF_ERROR(Finish());
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    return Fail("cannot replace", errno);
  }
  Untrack(temp_);
  temp_.clear();
  return core::Status();
}

core::Status OutputSet::Open(const std::string& dir,
                             std::unique_ptr<OutputSet>* out,
                             std::string* warning,
                             const std::function<void()>& waiting) {
  RETURN_IF_ERROR(MakeOutputDirectory(dir));
  std::unique_ptr<RunLock> lock;
  RETURN_IF_ERROR(RunLock::Acquire(dir, RunLock::kWait, &lock, warning, waiting,
                                   RunLock::Kind::kExclusive));
  out->reset(new OutputSet(dir, std::move(lock)));
  if (!(*out)->locked()) return core::Status();
  // No other report works here now: what looks like its temporary files
  // was left by one that was killed.
  std::vector<std::string> files;
  if (PlainFiles(dir, &files) == 0) {
    for (const std::string& file : files) {
      if (IsOutputTemp(file)) ::unlink(errors::JoinPath(dir, file).c_str());
    }
  }
  return core::Status();
}

core::Status OutputSet::Add(const std::string& name, OutputFile** file) {
  if (!IsOutputName(name) ||
      std::find(names_.begin(), names_.end(), name) != names_.end()) {
    return core::Status::Fail(errors::Output(
        errors::JoinPath(dir_, name), "not a new output of the report", 0));
  }
  auto made = std::make_unique<OutputFile>();
  RETURN_IF_ERROR(made->Create(dir_, name));
  names_.push_back(name);
  files_.push_back(std::move(made));
  *file = files_.back().get();
  return core::Status();
}

core::Status OutputSet::Commit() {
  for (auto& file : files_) RETURN_IF_ERROR(file->Finish());
  // What would make a rename fail half way through the set, tried first.
  for (auto& file : files_) {
    struct stat st;
    if (::lstat(file->path().c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      return core::Status::Fail(
          errors::Output(file->path(), "cannot replace", EISDIR));
    }
  }
  for (auto& file : files_) RETURN_IF_ERROR(file->Commit());
  std::vector<std::string> present;
  const int listed = PlainFiles(dir_, &present);
  if (listed != 0) {
    return core::Status::Fail(
        errors::Output(dir_, "cannot list the directory", listed));
  }
  for (const std::string& file : present) {
    if (!IsOutputName(file) ||
        std::find(names_.begin(), names_.end(), file) != names_.end()) {
      continue;
    }
    const std::string path = errors::JoinPath(dir_, file);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      return core::Status::Fail(errors::Output(
          path, "cannot remove this output of an earlier report", errno));
    }
  }
  const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return core::Status();  // searchable only: nothing to flush by
  const int synced = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (synced != 0 && synced != EINVAL) {
    return core::Status::Fail(errors::Output(dir_, "cannot write", synced));
  }
  return core::Status();
}

core::Status MakeOutputDirectory(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0777) == 0) return core::Status();
  const int error = errno;
  struct stat st;
  if (error == EEXIST && ::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return core::Status();
    return core::Status::Fail(errors::Output(dir, "is not a directory", 0));
  }
  return core::Status::Fail(
      errors::Output(dir, "cannot create the directory", error));
}

void InstallOutputCleanup() {
  LiveTemps().reserve(64);
  struct sigaction action = {};
  action.sa_handler = RemoveTempsAndEnd;
  sigemptyset(&action.sa_mask);
  for (int signal : kCleanupSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kCleanupSignals) {
    // A signal the caller ignores stays ignored (nohup).
    struct sigaction old;
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(signal, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace report
