// The start and the system calls of sheetCut, which is linked without the C
// library: its start (CPU features and cache sizes asked of the processor,
// slow under a hypervisor, the heap and thread set up) would cost more than
// the rest of a run.  What the program's files call is here: the few
// system calls, errno, and the memory routines the compiler may call.
// x86-64 only: outside/sheettools/CMakeLists.txt links the portable program
// on any other processor.
#if !defined(__x86_64__)
#error "sheetCut's own start is x86-64 code"
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>

int sheetCutMain(int argc, char** argv, char** envp);

namespace {

int error = 0;

long systemCall(long number, long a = 0, long b = 0, long c = 0, long d = 0) {
  long result;
  register long r10 __asm__("r10") = d;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
                   : "rcx", "r11", "memory");
  return result;
}

// A call's result as the C library gives it: -1 with errno set on failure.
long checked(long result) {
  if (result < 0 && result > -4096) {
    error = static_cast<int>(-result);
    return -1;
  }
  return result;
}

long arg(const void* p) { return reinterpret_cast<long>(p); }

}  // namespace

extern "C" {

int* __errno_location() { return &error; }

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list list;
    va_start(list, flags);
    mode = va_arg(list, mode_t);
    va_end(list);
  }
  return static_cast<int>(checked(systemCall(SYS_openat, AT_FDCWD, arg(path), flags, mode)));
}
ssize_t read(int fd, void* into, size_t n) { return checked(systemCall(SYS_read, fd, arg(into), static_cast<long>(n))); }
ssize_t pread(int fd, void* into, size_t n, off_t at) {
  return checked(systemCall(SYS_pread64, fd, arg(into), static_cast<long>(n), at));
}
ssize_t write(int fd, const void* bytes, size_t n) {
  return checked(systemCall(SYS_write, fd, arg(bytes), static_cast<long>(n)));
}
int close(int fd) { return static_cast<int>(checked(systemCall(SYS_close, fd))); }
int stat(const char* path, struct stat* into) {
  return static_cast<int>(checked(systemCall(SYS_newfstatat, AT_FDCWD, arg(path), arg(into), 0)));
}
int rename(const char* from, const char* to) {
  return static_cast<int>(checked(systemCall(SYS_rename, arg(from), arg(to))));
}
int unlink(const char* path) { return static_cast<int>(checked(systemCall(SYS_unlink, arg(path)))); }
ssize_t readlink(const char* path, char* into, size_t n) {
  return checked(systemCall(SYS_readlink, arg(path), arg(into), static_cast<long>(n)));
}
int execve(const char* path, char* const argv[], char* const envp[]) {
  return static_cast<int>(checked(systemCall(SYS_execve, arg(path), arg(argv), arg(envp))));
}

void* memcpy(void* to, const void* from, size_t n) {
  auto* t = static_cast<unsigned char*>(to);
  const auto* f = static_cast<const unsigned char*>(from);
  while (n--) *t++ = *f++;
  return to;
}
void* memmove(void* to, const void* from, size_t n) {
  auto* t = static_cast<unsigned char*>(to);
  const auto* f = static_cast<const unsigned char*>(from);
  if (t < f)
    while (n--) *t++ = *f++;
  else
    while (n--) t[n] = f[n];
  return to;
}
void* memset(void* to, int c, size_t n) {
  auto* t = static_cast<unsigned char*>(to);
  while (n--) *t++ = static_cast<unsigned char>(c);
  return to;
}
int memcmp(const void* a, const void* b, size_t n) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (; n--; ++x, ++y)
    if (*x != *y) return *x < *y ? -1 : 1;
  return 0;
}
void* memchr(const void* in, int c, size_t n) {
  const auto* p = static_cast<const unsigned char*>(in);
  for (; n--; ++p)
    if (*p == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p);
  return nullptr;
}
size_t strlen(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // extern "C"

// A string view asked for a piece past its end: the program's own faults
// alone come here, and it ends as a failed run.
namespace std {
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) {
  for (;;) systemCall(SYS_exit_group, 127);
}
}  // namespace std

extern "C" {

// The kernel's stack at the start: argc, the arguments, a null, the
// environment.
[[noreturn]] void sheetCutStart(long* stack) {
  const int argc = static_cast<int>(stack[0]);
  char** argv = reinterpret_cast<char**>(stack + 1);
  const int code = sheetCutMain(argc, argv, argv + argc + 1);
  for (;;) systemCall(SYS_exit_group, code);
}

}  // extern "C"

__asm__(
    ".text\n"
    ".global _start\n"
    "_start:\n"
    "  xor %ebp, %ebp\n"
    "  mov %rsp, %rdi\n"
    "  and $-16, %rsp\n"
    "  call sheetCutStart\n"
    "  hlt\n");
