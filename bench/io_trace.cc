// I/O trace for whole-run profiling, loaded with LD_PRELOAD into a run of
// affilnet (any build, also an older binary). It wraps the file calls the
// program makes and writes, to the file named by IO_TRACE_OUT:
//
//   open <seconds> <path> <utime> <stime> <read_bytes> <write_bytes>
//   <cancelled>
//       at every open: CPU seconds, /proc/self/io counters (bytes the
//       kernel read from and dirtied for the disk) at that moment; the
//       profile script cuts the run into steps at these lines
//   sample <seconds> <dirty_kb> <writeback_kb> <utime> <stime> <write_bytes>
//       every 0.5 s: /proc/meminfo Dirty and Writeback
//   end <seconds> <utime> <stime> <read_bytes> <write_bytes> <cancelled>
//   file <path> <written> <rewritten> <read> <writes> <reads> <final_size>
//       per file at the end: bytes passed to write calls, the part of them
//       that went over bytes this process had written to the file before
//       (since it was created or cut to 0), bytes read, call counts
//
// Not part of the program: built as build/release/bench/libio_trace.so;
// bench/step_profile.py turns the trace into the per-step table.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

struct FileStats {
  std::map<std::uint64_t, std::uint64_t> written;  // begin -> end, disjoint
  std::uint64_t bytes_written = 0, rewritten = 0, bytes_read = 0;
  std::uint64_t writes = 0, reads = 0;
};

std::mutex mu;
std::map<std::string, FileStats>* files;
std::map<int, std::string>* fds;
FILE* out;
double start;
bool stop_sampler;

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) +
         static_cast<double>(ts.tv_nsec) * 1e-9;
}

void ProcIo(unsigned long long* rb, unsigned long long* wb,
            unsigned long long* cw) {
  *rb = *wb = *cw = 0;
  FILE* f = fopen("/proc/self/io", "r");
  if (f == nullptr) return;
  char key[64];
  unsigned long long v;
  while (fscanf(f, "%63s %llu", key, &v) == 2) {
    if (strcmp(key, "read_bytes:") == 0) *rb = v;
    if (strcmp(key, "write_bytes:") == 0) *wb = v;
    if (strcmp(key, "cancelled_write_bytes:") == 0) *cw = v;
  }
  fclose(f);
}

void Cpu(double* user, double* sys) {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  *user = static_cast<double>(ru.ru_utime.tv_sec) +
          static_cast<double>(ru.ru_utime.tv_usec) * 1e-6;
  *sys = static_cast<double>(ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_stime.tv_usec) * 1e-6;
}

void* Sampler(void*) {
  while (!stop_sampler) {
    usleep(500000);
    unsigned long long dirty = 0, writeback = 0;
    FILE* f = fopen("/proc/meminfo", "r");
    if (f != nullptr) {
      char key[64];
      unsigned long long v;
      char unit[16];
      while (fscanf(f, "%63s %llu %15[^\n]", key, &v, unit) >= 2) {
        if (strcmp(key, "Dirty:") == 0) dirty = v;
        if (strcmp(key, "Writeback:") == 0) writeback = v;
      }
      fclose(f);
    }
    double user, sys;
    Cpu(&user, &sys);
    unsigned long long rb, wb, cw;
    ProcIo(&rb, &wb, &cw);
    std::lock_guard<std::mutex> lock(mu);
    if (out != nullptr) {
      fprintf(out, "sample %.3f %llu %llu %.3f %.3f %llu\n", Now() - start,
              dirty, writeback, user, sys, wb);
    }
  }
  return nullptr;
}

__attribute__((constructor)) void Init() {
  const char* path = getenv("IO_TRACE_OUT");
  if (path == nullptr) return;
  files = new std::map<std::string, FileStats>;
  fds = new std::map<int, std::string>;
  out = fopen(path, "w");
  start = Now();
  pthread_t thread;
  pthread_create(&thread, nullptr, Sampler, nullptr);
  pthread_detach(thread);
}

__attribute__((destructor)) void Finish() {
  if (out == nullptr) return;
  stop_sampler = true;
  double user, sys;
  Cpu(&user, &sys);
  unsigned long long rb, wb, cw;
  ProcIo(&rb, &wb, &cw);
  std::lock_guard<std::mutex> lock(mu);
  fprintf(out, "end %.3f %.3f %.3f %llu %llu %llu\n", Now() - start, user, sys,
          rb, wb, cw);
  for (const auto& [path, s] : *files) {
    struct stat st;
    long long size = stat(path.c_str(), &st) == 0 ? st.st_size : -1;
    fprintf(out, "file %s %llu %llu %llu %llu %llu %lld\n", path.c_str(),
            (unsigned long long)s.bytes_written,
            (unsigned long long)s.rewritten, (unsigned long long)s.bytes_read,
            (unsigned long long)s.writes, (unsigned long long)s.reads, size);
  }
  fclose(out);
  out = nullptr;
}

// Adds [begin, end) to the written set; returns how much was already there.
std::uint64_t AddRange(std::map<std::uint64_t, std::uint64_t>& set,
                       std::uint64_t begin, std::uint64_t end) {
  std::uint64_t overlap = 0;
  auto it = set.upper_bound(begin);
  if (it != set.begin()) {
    auto prev = std::prev(it);
    if (prev->second >= begin) it = prev;
  }
  std::uint64_t nb = begin, ne = end;
  while (it != set.end() && it->first <= end) {
    std::uint64_t lo = std::max(it->first, begin);
    std::uint64_t hi = std::min(it->second, end);
    if (hi > lo) overlap += hi - lo;
    nb = std::min(nb, it->first);
    ne = std::max(ne, it->second);
    it = set.erase(it);
  }
  set[nb] = ne;
  return overlap;
}

void Opened(int fd, const char* path, int flags) {
  if (out == nullptr || fd < 0) return;
  double user, sys;
  Cpu(&user, &sys);
  unsigned long long rb, wb, cw;
  ProcIo(&rb, &wb, &cw);
  std::lock_guard<std::mutex> lock(mu);
  (*fds)[fd] = path;
  FileStats& s = (*files)[path];
  if (flags & O_TRUNC) s.written.clear();
  fprintf(out, "open %.3f %s %.3f %.3f %llu %llu %llu\n", Now() - start, path,
          user, sys, rb, wb, cw);
}

FileStats* StatsOf(int fd) {
  if (out == nullptr) return nullptr;
  auto it = fds->find(fd);
  if (it == fds->end()) return nullptr;
  return &(*files)[it->second];
}

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  static auto real = Real<int (*)(const char*, int, ...)>("open");
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  int fd = real(path, flags, mode);
  Opened(fd, path, flags);
  return fd;
}
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int close(int fd) {
  static auto real = Real<int (*)(int)>("close");
  if (out != nullptr) {
    std::lock_guard<std::mutex> lock(mu);
    fds->erase(fd);
  }
  return real(fd);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  static auto real =
      Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  ssize_t done = real(fd, buf, n, offset);
  if (done > 0) {
    std::lock_guard<std::mutex> lock(mu);
    if (FileStats* s = StatsOf(fd)) {
      s->bytes_written += static_cast<std::uint64_t>(done);
      s->writes++;
      s->rewritten += AddRange(s->written, static_cast<std::uint64_t>(offset),
                               static_cast<std::uint64_t>(offset + done));
    }
  }
  return done;
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t offset)
    __attribute__((alias("pwrite")));

ssize_t pread(int fd, void* buf, size_t n, off_t offset) {
  static auto real = Real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  ssize_t done = real(fd, buf, n, offset);
  if (done > 0) {
    std::lock_guard<std::mutex> lock(mu);
    if (FileStats* s = StatsOf(fd)) {
      s->bytes_read += static_cast<std::uint64_t>(done);
      s->reads++;
    }
  }
  return done;
}
ssize_t pread64(int fd, void* buf, size_t n, off_t offset)
    __attribute__((alias("pread")));

int ftruncate(int fd, off_t size) {
  static auto real = Real<int (*)(int, off_t)>("ftruncate");
  int r = real(fd, size);
  if (r == 0) {
    std::lock_guard<std::mutex> lock(mu);
    if (FileStats* s = StatsOf(fd)) {
      // Bytes cut off are no longer "written before".
      auto cut = static_cast<std::uint64_t>(size);
      auto it = s->written.lower_bound(cut);
      s->written.erase(it, s->written.end());
      if (!s->written.empty() && s->written.rbegin()->second > cut) {
        s->written.rbegin()->second = cut;
      }
    }
  }
  return r;
}
int ftruncate64(int fd, off_t size) __attribute__((alias("ftruncate")));

}  // extern "C"
