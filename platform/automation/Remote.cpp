#include "platform/automation/Remote.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/automation/Automation.h"
#include "platform/automation/CallWatch.h"
#include "platform/automation/CallsInProgress.h"
#include "platform/ByteReader.h"
#include "platform/FailureLog.h"

namespace automation::detail {
namespace {

enum FrameType : uint8_t { kCall = 1, kReply = 2, kRelease = 3 };

// How long a waiting caller listens on its own link at most before it runs
// the event loop once.
constexpr int kLinkWaitMs = 5;
// Wire tag of an array of doubles sent as one block (beside the VarType tags).
constexpr uint8_t kDoubleBlock = 0x40;
// Least free room in the input buffer before a read.
constexpr size_t kReadRoom = 64 * 1024;
// How long a waiting side keeps reading its link before it sleeps in poll:
// a quick answer is taken without the scheduler's wake-up.
constexpr int kSpinMicroseconds = 50;
// A frame longer than this is no frame of a peer of ours.
constexpr uint32_t kLargestFrame = 1u << 30;

[[noreturn]] void unavailable() {
  throw Error(kServerUnavailable, "The remote server machine does not exist or is unavailable");
}

}  // namespace

// A frame under construction, big-endian; the length is filled in at the end.
class WireWriter {
 public:
  explicit WireWriter(std::vector<char>& bytes) : bytes_(bytes) {
    bytes_.clear();
    u32(0);
  }
  void raw(const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    bytes_.insert(bytes_.end(), c, c + n);
  }
  void u8(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void u16(uint16_t v) { be(v); }
  void u32(uint32_t v) { be(v); }
  void u64(uint64_t v) { be(v); }
  void i16(int16_t v) { be(static_cast<uint16_t>(v)); }
  void i32(int32_t v) { be(static_cast<uint32_t>(v)); }
  void f64(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    be(bits);
  }
  void str(std::string_view s) {
    u32(static_cast<uint32_t>(s.size()));
    raw(s.data(), s.size());
  }
  const std::vector<char>& finish() {
    const uint32_t n = static_cast<uint32_t>(bytes_.size() - 4);
    for (int i = 0; i < 4; ++i) bytes_[i] = static_cast<char>(n >> (24 - 8 * i));
    return bytes_;
  }

 private:
  template <class T>
  void be(T v) {
    char b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<char>(v >> (8 * (sizeof(T) - 1 - i)));
    raw(b, sizeof(T));
  }
  std::vector<char>& bytes_;
};

// Reads a frame; a read past its end or a corrupt count marks it bad and
// gives zeros from then on.
class WireReader : public platform::ByteReader {
 public:
  using ByteReader::ByteReader;
  uint8_t u8() { return big<uint8_t>(); }
  uint16_t u16() { return big<uint16_t>(); }
  uint32_t u32() { return big<uint32_t>(); }
  uint64_t u64() { return big<uint64_t>(); }
  int16_t i16() { return big<int16_t>(); }
  int32_t i32() { return big<int32_t>(); }
  double f64() { return std::bit_cast<double>(big<uint64_t>()); }
  std::string str() { return std::string(bytes(u32())); }
};

namespace {

// The output buffer of a connection, or a fresh one while it is in use (a
// frame written while another is being built, by a nested call).
class FrameOut {
 public:
  FrameOut(std::vector<char>& store, bool& busy) : busy_(busy), owned_(!busy) {
    if (owned_) busy_ = true;
  }
  ~FrameOut() {
    if (owned_) busy_ = false;
  }
  std::vector<char>& bytes(std::vector<char>& store) { return owned_ ? store : local_; }

 private:
  bool& busy_;
  bool owned_;
  std::vector<char> local_;
};

// Every open link of this program, so that a waiting caller can serve them all.
std::vector<std::weak_ptr<Connection>>& links() {
  static auto* v = new std::vector<std::weak_ptr<Connection>>;
  return *v;
}

// Handles what arrived on the other links while this one waits.
void drainOthers(const Connection* self) {
  auto& all = links();
  std::erase_if(all, [](const auto& w) {
    auto c = w.lock();
    return !c || !c->alive();
  });
  if (all.size() < 2) return;
  std::vector<std::shared_ptr<Connection>> open;
  for (const auto& w : all)
    if (auto c = w.lock(); c && c.get() != self) open.push_back(std::move(c));
  for (const auto& c : open) c->drain();
}

bool onEventThread() {
  auto* app = QCoreApplication::instance();
  return app && app->thread() == QThread::currentThread();
}

}  // namespace

// ---- Proxy -----------------------------------------------------------------

Proxy::~Proxy() { conn_->proxyGone(id_, received_); }

namespace {

CallWatch& callWatch() {
  static auto* watch = new CallWatch;  // outlives static objects
  return *watch;
}

}  // namespace

Variant Proxy::invoke(std::string_view name, CallKind kind, Args& args) {
  // The caller's reference may go while the call is open (a callback may
  // drop it); the proxy stays until the answer is in.
  ObjectPtr keep = shared_from_this();
  if (!callWatch()) return conn_->call(id_, name, kind, args);
  struct Told {
    std::string_view name;
    const Args& args;
    std::chrono::steady_clock::time_point from = std::chrono::steady_clock::now();
    ~Told() {
      callWatch()(name, args, std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count());
    }
  } told{name, args};
  return conn_->call(id_, name, kind, args);
}

// ---- Connection ------------------------------------------------------------

Connection::Connection(int fd, Side side, long pid) : fd_(fd), side_(side), pid_(pid) {
  in_.resize(kReadRoom);
}

std::shared_ptr<Connection> Connection::make(int fd, Side side, long pid) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::shared_ptr<Connection> c(new Connection(fd, side, pid));
  links().push_back(c);
  if (onEventThread()) {
    // While the program waits in its event loop, arriving frames wake it.
    c->notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    std::weak_ptr<Connection> weak = c;
    QObject::connect(c->notifier_.get(), &QSocketNotifier::activated, [weak] {
      if (auto self = weak.lock()) self->drain();
    });
  }
  return c;
}

Connection::~Connection() { close(); }

void Connection::markDead() {
  if (dead_) return;
  dead_ = true;
  // A dead link is no longer watched or read: its socket would stay
  // readable (at its end) and wake every wait at once.
  releaseSocket();
  if (side_ == Side::Client && pid_ > 0) reapWhenEnded(pid_);
  // The peer's references to our objects are gone with it.
  auto dropped = std::move(exports_);
  exports_.clear();
  exportIds_.clear();
  dropped.clear();
}

void Connection::releaseSocket() {
  if (notifier_) {
    notifier_->setEnabled(false);
    QSocketNotifier* n = notifier_.release();
    if (QCoreApplication::instance()) n->deleteLater();
    else delete n;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

void Connection::close() { markDead(); }

std::vector<char> Connection::takeBuffer() {
  if (spare_.empty()) return {};
  std::vector<char> b = std::move(spare_.back());
  spare_.pop_back();
  return b;
}

void Connection::giveBack(std::vector<char>&& buffer) {
  if (spare_.size() < 8 && buffer.capacity() <= (1u << 20)) spare_.push_back(std::move(buffer));
}

long Connection::readAvailable() {
  if (fd_ < 0 || atEnd_) return 0;
  if (inStart_ == inEnd_) inStart_ = inEnd_ = 0;
  if (in_.size() - inEnd_ < kReadRoom) {
    if (inStart_ > 0) {
      std::memmove(in_.data(), in_.data() + inStart_, inEnd_ - inStart_);
      inEnd_ -= inStart_;
      inStart_ = 0;
    }
    if (in_.size() - inEnd_ < kReadRoom) in_.resize(std::max(in_.size() * 2, inEnd_ + kReadRoom));
  }
  while (true) {
    ssize_t n = ::recv(fd_, in_.data() + inEnd_, in_.size() - inEnd_, MSG_DONTWAIT);
    if (n > 0) {
      inEnd_ += static_cast<size_t>(n);
      return n;
    }
    if (n == 0) {
      atEnd_ = true;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return -1;
    atEnd_ = true;  // reset or other failure: the link is gone
    return 0;
  }
}

bool Connection::pollAndRead(int ms) {
  if (fd_ < 0 || atEnd_) return false;
  pollfd p{fd_, POLLIN, 0};
  int r = ::poll(&p, 1, ms);
  if (r <= 0) return false;
  return readAvailable() != -1;
}

bool Connection::spinRead() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
  do {
    const long n = readAvailable();
    if (n != -1) return true;
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

void Connection::send(const std::vector<char>& frame) {
  if (dead_ || fd_ < 0) unavailable();
  const char* p = frame.data();
  size_t left = frame.size();
  while (left > 0) {
    ssize_t n = ::send(fd_, p, left, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The peer's buffer is full: take in what it sends meanwhile, so that
      // two peers writing large frames at once never wait on each other.
      pollfd q{fd_, POLLOUT | POLLIN, 0};
      if (::poll(&q, 1, 1000) > 0 && (q.revents & (POLLIN | POLLHUP))) readAvailable();
      if (atEnd_ && (q.revents & POLLHUP)) break;
      continue;
    }
    break;
  }
  if (left > 0) {
    markDead();
    unavailable();
  }
}

void Connection::proxyGone(uint64_t id, uint32_t received) {
  imports_.erase(id);
  --liveProxies_;
  if (dead_) return;
  if (side_ == Side::Client && liveProxies_ == 0) {
    // The last object of this server is released: the server ends when
    // the link closes.
    close();
    return;
  }
  FrameOut f(out_, outBusy_);
  WireWriter w(f.bytes(out_));
  w.u8(kRelease);
  w.u64(id);
  w.u32(received);
  try {
    send(w.finish());
  } catch (const Error&) {
    platform::logCaught("telling the peer that a proxy is gone");
  }
}

void Connection::release(uint64_t id, uint32_t count) {
  auto it = exports_.find(id);
  if (it == exports_.end()) return;
  it->second.count -= count;
  if (it->second.count > 0) return;
  ObjectPtr dropped = std::move(it->second.object);
  exportIds_.erase(dropped.get());
  exports_.erase(it);
  dropped.reset();  // may run the object's destructor, which may call out
}

// ---- values on the wire ----------------------------------------------------

// An array whose elements are all doubles (the common numeric case) goes as
// one block of numbers rather than element by element.
bool Connection::writeDoubleBlock(WireWriter& out, const SafeArray& a) {
  if (a.items.empty()) return false;
  for (const Variant& e : a.items)
    if (e.type() != VarType::Double) return false;
  out.u8(kDoubleBlock);
  out.i32(a.lower);
  out.u32(static_cast<uint32_t>(a.items.size()));
  for (const Variant& e : a.items) out.f64(e.toDouble());
  return true;
}

Variant Connection::readDoubleBlock(WireReader& in) {
  const int32_t lower = in.i32();
  const uint32_t count = in.u32();
  if (!in.ok() || count > (1u << 28) || count > in.left() / 8) {
    in.fail();
    return {};
  }
  SafeArray a;
  a.lower = lower;
  a.items.reserve(count);
  for (uint32_t k = 0; k < count; ++k) a.items.emplace_back(in.f64());
  return Variant(std::move(a));
}

void Connection::writeVariant(WireWriter& out, const Variant& v) {
  if (v.isArray() && writeDoubleBlock(out, v.array())) return;
  out.u8(static_cast<uint8_t>(v.type()));
  switch (v.type()) {
    case VarType::Empty: break;
    case VarType::Bool:
    case VarType::Int16: out.i16(static_cast<int16_t>(v.toInt())); break;
    case VarType::Int32: out.i32(static_cast<int32_t>(v.toLong())); break;
    case VarType::Double: out.f64(v.toDouble()); break;
    case VarType::String: out.str(v.toString()); break;
    case VarType::Object: {
      ObjectPtr o = v.toObject();
      if (!o) {
        out.u8(0);
        out.u64(0);
      } else if (auto* p = dynamic_cast<Proxy*>(o.get()); p && p->conn_.get() == this) {
        out.u8(1);
        out.u64(p->id_);
      } else {
        uint64_t id;
        auto it = exportIds_.find(o.get());
        if (it != exportIds_.end()) {
          id = it->second;
          ++exports_[id].count;
        } else {
          id = nextId_++;
          exportIds_[o.get()] = id;
          exports_[id] = Exported{o, 1};
        }
        out.u8(0);
        out.u64(id);
      }
      break;
    }
    case VarType::Array: {
      const SafeArray& a = v.array();
      out.i32(a.lower);
      out.u32(static_cast<uint32_t>(a.items.size()));
      for (const Variant& e : a.items) writeVariant(out, e);
      break;
    }
  }
}

Variant Connection::readVariant(WireReader& in) {
  const uint8_t t = in.u8();
  if (t == kDoubleBlock) return readDoubleBlock(in);
  switch (static_cast<VarType>(t)) {
    case VarType::Empty: return {};
    case VarType::Bool: return Variant(in.i16() != 0);
    case VarType::Int16: return Variant(static_cast<int16_t>(in.i16()));
    case VarType::Int32: return Variant(static_cast<int32_t>(in.i32()));
    case VarType::Double: return Variant(in.f64());
    case VarType::String: return Variant(in.str());
    case VarType::Object: {
      const uint8_t owner = in.u8();
      const uint64_t id = in.u64();
      if (!in.ok() || id == 0) return Variant(ObjectPtr());
      if (owner == 1) {
        auto it = exports_.find(id);
        return Variant(it == exports_.end() ? ObjectPtr() : it->second.object);
      }
      auto it = imports_.find(id);
      if (it != imports_.end()) {
        if (ObjectPtr live = it->second->weak_from_this().lock()) {
          ++it->second->received_;
          return Variant(std::move(live));
        }
      }
      auto p = std::make_shared<Proxy>(shared_from_this(), id);
      imports_[id] = p.get();
      ++liveProxies_;
      return Variant(ObjectPtr(std::move(p)));
    }
    case VarType::Array: {
      const int32_t lower = in.i32();
      const uint32_t n = in.u32();
      // Each element takes at least its tag byte.
      if (!in.ok() || n > (1u << 28) || n > in.left()) {
        in.fail();
        return {};
      }
      SafeArray a;
      a.lower = lower;
      a.items.reserve(n);
      for (uint32_t i = 0; i < n && in.ok(); ++i) a.items.push_back(readVariant(in));
      return Variant(std::move(a));
    }
  }
  in.fail();
  return {};
}

void Connection::writeArgs(WireWriter& out, const Args& args) {
  out.u16(static_cast<uint16_t>(args.positional.size()));
  for (const Variant& v : args.positional) writeVariant(out, v);
  out.u16(static_cast<uint16_t>(args.named.size()));
  for (const NamedArg& n : args.named) {
    out.str(n.name);
    writeVariant(out, n.value);
  }
}

void Connection::readArgs(WireReader& in, Args& args) {
  uint16_t n = in.u16();
  args.positional.reserve(std::min<size_t>(n, in.left()));
  for (uint16_t i = 0; i < n && in.ok(); ++i) args.positional.push_back(readVariant(in));
  n = in.u16();
  for (uint16_t i = 0; i < n && in.ok(); ++i) {
    std::string name = in.str();
    args.named.push_back({std::move(name), readVariant(in)});
  }
}

// The values a callee wrote into the arguments replace the caller's.
void Connection::readArgsBack(WireReader& in, Args& args) {
  uint16_t n = in.u16();
  for (uint16_t i = 0; i < n && in.ok(); ++i) {
    Variant v = readVariant(in);
    if (i < args.positional.size()) args.positional[i] = std::move(v);
  }
  n = in.u16();
  for (uint16_t i = 0; i < n && in.ok(); ++i) {
    in.str();
    Variant v = readVariant(in);
    if (i < args.named.size()) args.named[i].value = std::move(v);
  }
}

// ---- calls -----------------------------------------------------------------

Variant Connection::call(uint64_t objectId, std::string_view name, CallKind kind, Args& args) {
  if (dead_ || callsAbandoned()) unavailable();
  auto self = shared_from_this();
  const CallInProgress waiting;
  const uint32_t callId = nextCall_++;
  {
    FrameOut f(out_, outBusy_);
    WireWriter out(f.bytes(out_));
    out.u8(kCall);
    out.u32(callId);
    out.u64(objectId);
    out.u8(static_cast<uint8_t>(kind));
    out.str(name);
    writeArgs(out, args);
    send(out.finish());
  }
  // Wait for the answer, serving the peer's calls meanwhile.
  std::vector<char> frame;
  while (true) {
    handleFrames();
    auto it = std::find_if(replies_.begin(), replies_.end(),
                           [callId](const Reply& r) { return r.callId == callId; });
    if (it != replies_.end()) {
      frame = std::move(it->frame);
      replies_.erase(it);
      break;
    }
    if (dead_ || callsAbandoned()) unavailable();
    waitForData();
  }
  struct Recycle {
    Connection& c;
    std::vector<char>& f;
    ~Recycle() { c.giveBack(std::move(f)); }
  } recycle{*this, frame};
  WireReader in(frame.data(), frame.size());
  in.u8();
  in.u32();
  if (in.u8() != 0) {
    const int32_t number = in.i32();
    throw Error(number, in.str());
  }
  Variant result = readVariant(in);
  readArgsBack(in, args);
  if (!in.ok()) throw Error(kAutomationError, "Automation error: bad reply");
  return result;
}

void Connection::waitForData(bool idle) {
  if (fd_ < 0 || atEnd_) {
    drain();
    markDead();
    return;
  }
  if (!onEventThread()) {
    pollAndRead(100);
    return;
  }
  // Listen on this link first: the next frame usually comes within
  // microseconds, and is read without a trip through the event loop.  A
  // short spin catches it before the thread would go to sleep and be woken.
  bool got = spinRead();
  if (!got) got = pollAndRead(kLinkWaitMs);
  if (!got && idle) {
    // Nothing for a while: the event loop waits, woken by the link's
    // notifier, a window or a timer.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return;
  }
  // Busy or inside a call: the program's event loop (windows, timers, calls
  // on other links) still runs at least every few milliseconds.
  static auto lastEvents = std::chrono::steady_clock::now();
  auto now = std::chrono::steady_clock::now();
  if (now - lastEvents >= std::chrono::milliseconds(kLinkWaitMs)) {
    lastEvents = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    drainOthers(this);
  }
}

void Connection::drain() {
  if (fd_ < 0) return;
  auto self = shared_from_this();
  // Read until the socket has nothing more, handling frames as they complete.
  do handleFrames();
  while (fd_ >= 0 && readAvailable() > 0);
  handleFrames();
  // At the end of the link every whole frame is handled; what is left is a
  // frame the peer never finished.
  if (atEnd_) markDead();
}

void Connection::handleFrames() {
  auto self = shared_from_this();
  while (fd_ >= 0) {
    const size_t avail = inEnd_ - inStart_;
    if (avail < 4) return;
    const auto n = platform::ByteReader(in_.data() + inStart_, avail).big<uint32_t>();
    if (n > kLargestFrame) {
      close();  // not a peer of ours
      return;
    }
    if (avail < 4 + static_cast<size_t>(n)) {
      // Not all here yet: make room for the whole frame at the front.
      if (in_.size() - inStart_ < 4 + static_cast<size_t>(n)) {
        std::memmove(in_.data(), in_.data() + inStart_, avail);
        inStart_ = 0;
        inEnd_ = avail;
        if (in_.size() < 4 + static_cast<size_t>(n) + kReadRoom) in_.resize(4 + n + kReadRoom);
      }
      return;
    }
    // The frame leaves the input buffer before it is handled: handling may
    // wait for, and read, more input.
    std::vector<char> frame = takeBuffer();
    frame.assign(in_.data() + inStart_ + 4, in_.data() + inStart_ + 4 + n);
    inStart_ += 4 + n;
    const uint8_t type = n > 0 ? static_cast<uint8_t>(frame[0]) : 0;
    if (type == kReply) {
      WireReader in(frame.data(), frame.size());
      in.u8();
      const uint32_t callId = in.u32();
      replies_.push_back({callId, std::move(frame)});
    } else if (type == kRelease) {
      WireReader in(frame.data(), frame.size());
      in.u8();
      const uint64_t id = in.u64();
      const uint32_t count = in.u32();
      giveBack(std::move(frame));
      release(id, count);
    } else if (type == kCall) {
      WireReader in(frame.data(), frame.size());
      in.u8();
      serveCall(in);
      giveBack(std::move(frame));
    } else {
      close();  // not a peer of ours
      return;
    }
  }
}

void Connection::serveCall(WireReader& in) {
  const uint32_t callId = in.u32();
  const uint64_t objectId = in.u64();
  const uint8_t kind = in.u8();
  std::string name = in.str();
  Args args;
  readArgs(in, args);

  Variant result;
  int32_t errNumber = 0;
  std::string errText;
  try {
    if (!in.ok()) throw Error(kAutomationError, "Automation error: bad call");
    if (objectId == 0) {
      result = Variant(bindName(name));
    } else {
      auto it = exports_.find(objectId);
      if (it == exports_.end()) throw Error(kServerUnavailable, "The object has been released");
      ObjectPtr target = it->second.object;
      result = target->invoke(name, static_cast<CallKind>(kind), args);
    }
  } catch (const Error& e) {
    errNumber = e.number();
    errText = e.what();
  } catch (const std::exception& e) {
    errNumber = kAutomationError;
    errText = e.what();
  } catch (...) {
    errNumber = kAutomationError;
    errText = "Automation error";
  }
  if (dead_) return;
  FrameOut f(out_, outBusy_);
  WireWriter out(f.bytes(out_));
  out.u8(kReply);
  out.u32(callId);
  if (errNumber != 0) {
    out.u8(1);
    out.i32(errNumber);
    out.str(errText);
  } else {
    out.u8(0);
    writeVariant(out, result);
    writeArgs(out, args);
  }
  try {
    send(out.finish());
  } catch (const Error&) {
    platform::logCaught("answering a call");
  }
}

void serveUntilEnd(const std::shared_ptr<Connection>& conn, const std::atomic<bool>& endRequested) {
  conn->drain();
  while (!endRequested) {
    if (conn->alive()) {
      conn->handleFrames();
      if (conn->alive() && !endRequested) conn->waitForData(true);
    } else if (runningObjectLinksOpen()) {
      // The creator is gone, but programs that found an object of ours in
      // the running-object table still hold it.
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
      break;
    }
  }
}

// ---- local sockets ---------------------------------------------------------

namespace {
bool socketAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}
}  // namespace

int listenLocal(const std::string& path, std::string& error) {
  sockaddr_un addr;
  if (!socketAddress(path, addr)) {
    error = "socket path too long";
    return -1;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

int acceptLocal(int listener, int waitMs) {
  pollfd p{listener, POLLIN, 0};
  if (::poll(&p, 1, waitMs) <= 0) return -1;
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

int connectLocal(const std::string& path) {
  sockaddr_un addr;
  if (!socketAddress(path, addr)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int r;
  do r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool peerIs(int fd, long pid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return (pid == 0 || cred.pid == static_cast<pid_t>(pid)) && cred.uid == ::getuid();
}

}  // namespace automation::detail

namespace automation {

void setCallWatch(CallWatch watch) { detail::callWatch() = std::move(watch); }

}  // namespace automation
