#include "platform/automation/Remote.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/automation/Automation.h"

namespace automation::detail {
namespace {

enum FrameType : quint8 { kCall = 1, kReply = 2, kRelease = 3 };

// How long a waiting caller listens on its own link at most before it runs
// the event loop once.
constexpr int kLinkWaitMs = 5;
// Wire tag of an array of doubles sent as one block (beside the VarType tags).
constexpr quint8 kDoubleBlock = 0x40;

[[noreturn]] void unavailable() {
  throw Error(kServerUnavailable, "The remote server machine does not exist or is unavailable");
}

void writeString(QDataStream& out, std::string_view s) {
  out << static_cast<quint32>(s.size());
  out.writeRawData(s.data(), static_cast<int>(s.size()));
}

std::string readString(QDataStream& in) {
  quint32 n = 0;
  in >> n;
  if (in.status() != QDataStream::Ok || n > (1u << 30)) {
    in.setStatus(QDataStream::ReadCorruptData);
    return {};
  }
  std::string s(n, '\0');
  if (in.readRawData(s.data(), static_cast<int>(n)) != static_cast<int>(n))
    in.setStatus(QDataStream::ReadPastEnd);
  return s;
}

// A frame under construction: the length is filled in at the end.
class FrameWriter {
 public:
  FrameWriter(QByteArray& store, bool& busy) : busy_(busy), owned_(busy) {
    if (!owned_) {
      busy_ = true;
      bytes_ = &store;
    } else {
      bytes_ = &local_;
    }
    bytes_->resize(0);
    buffer_.setBuffer(bytes_);
    buffer_.open(QIODevice::WriteOnly);
    stream_.setDevice(&buffer_);
    stream_ << quint32(0);
  }
  ~FrameWriter() {
    if (!owned_) busy_ = false;
  }
  QDataStream& stream() { return stream_; }
  const QByteArray& finish() {
    quint32 n = static_cast<quint32>(bytes_->size() - 4);
    uchar* p = reinterpret_cast<uchar*>(bytes_->data());
    p[0] = static_cast<uchar>(n >> 24);
    p[1] = static_cast<uchar>(n >> 16);
    p[2] = static_cast<uchar>(n >> 8);
    p[3] = static_cast<uchar>(n);
    return *bytes_;
  }

 private:
  bool& busy_;
  bool owned_;
  QByteArray local_;
  QByteArray* bytes_;
  QBuffer buffer_;
  QDataStream stream_;
};

// Every open link of this program, so that a waiting caller can serve them all.
std::vector<std::weak_ptr<Connection>>& links() {
  static auto* v = new std::vector<std::weak_ptr<Connection>>;
  return *v;
}

// Handles what arrived on the other links; their own notifiers may be held
// back while a call that came in on them is being served.
void drainOthers(const Connection* self) {
  auto& all = links();
  std::erase_if(all, [](const auto& w) { return w.expired(); });
  std::vector<std::shared_ptr<Connection>> open;
  for (const auto& w : all)
    if (auto c = w.lock(); c && c.get() != self && c->alive()) open.push_back(std::move(c));
  for (const auto& c : open) c->drain();
}

}  // namespace

// ---- Proxy -----------------------------------------------------------------

Proxy::~Proxy() { conn_->proxyGone(id_, received_); }

Variant Proxy::invoke(std::string_view name, CallKind kind, Args& args) {
  // The caller's reference may go while the call is open (a callback may
  // drop it); the proxy stays until the answer is in.
  ObjectPtr keep = shared_from_this();
  return conn_->call(id_, name, kind, args);
}

// ---- Connection ------------------------------------------------------------

Connection::Connection(QLocalSocket* socket, Side side, long pid)
    : socket_(socket), side_(side), pid_(pid) {}

std::shared_ptr<Connection> Connection::make(QLocalSocket* socket, Side side, long pid) {
  std::shared_ptr<Connection> c(new Connection(socket, side, pid));
  std::weak_ptr<Connection> weak = c;
  links().push_back(weak);
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [weak] {
    if (auto self = weak.lock()) self->drain();
  });
  QObject::connect(socket, &QLocalSocket::disconnected, socket, [weak] {
    if (auto self = weak.lock()) {
      self->drain();
      self->markDead();
    }
  });
  return c;
}

Connection::~Connection() {
  close();
}

void Connection::markDead() {
  if (dead_) return;
  dead_ = true;
  // The peer's references to our objects are gone with it.
  auto dropped = std::move(exports_);
  exports_.clear();
  exportIds_.clear();
  dropped.clear();
}

void Connection::close() {
  if (socket_) {
    QLocalSocket* s = socket_;
    socket_ = nullptr;
    QObject::disconnect(s, nullptr, nullptr, nullptr);
    s->abort();
    if (QCoreApplication::instance())
      s->deleteLater();
    else
      delete s;
  }
  markDead();
}

void Connection::send(const QByteArray& frame) {
  if (dead_ || !socket_) unavailable();
  if (socket_->write(frame) != frame.size()) {
    markDead();
    unavailable();
  }
  socket_->flush();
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
  FrameWriter w(out_, outBusy_);
  w.stream() << quint8(kRelease) << quint64(id) << quint32(received);
  try {
    send(w.finish());
  } catch (const Error&) {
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
bool Connection::writeDoubleBlock(QDataStream& out, const SafeArray& a) {
  if (a.items.empty()) return false;
  for (const Variant& e : a.items)
    if (e.type() != VarType::Double) return false;
  out << quint8(kDoubleBlock) << qint32(a.lower) << quint32(a.items.size());
  quint64 chunk[256];
  size_t i = 0;
  while (i < a.items.size()) {
    size_t n = std::min<size_t>(256, a.items.size() - i);
    for (size_t k = 0; k < n; ++k) {
      double d = a.items[i + k].toDouble();
      quint64 bits;
      std::memcpy(&bits, &d, sizeof bits);
      chunk[k] = qToBigEndian(bits);
    }
    out.writeRawData(reinterpret_cast<const char*>(chunk), static_cast<int>(n * sizeof(quint64)));
    i += n;
  }
  return true;
}

Variant Connection::readDoubleBlock(QDataStream& in) {
  qint32 lower = 0;
  quint32 count = 0;
  in >> lower >> count;
  if (in.status() != QDataStream::Ok || count > (1u << 28)) {
    in.setStatus(QDataStream::ReadCorruptData);
    return {};
  }
  SafeArray a;
  a.lower = lower;
  a.items.reserve(count);
  quint64 chunk[256];
  while (a.items.size() < count) {
    size_t n = std::min<size_t>(256, count - a.items.size());
    const int bytes = static_cast<int>(n * sizeof(quint64));
    if (in.readRawData(reinterpret_cast<char*>(chunk), bytes) != bytes) {
      in.setStatus(QDataStream::ReadPastEnd);
      return {};
    }
    for (size_t k = 0; k < n; ++k) {
      quint64 bits = qFromBigEndian(chunk[k]);
      double d;
      std::memcpy(&d, &bits, sizeof d);
      a.items.emplace_back(d);
    }
  }
  return Variant(std::move(a));
}

void Connection::writeVariant(QDataStream& out, const Variant& v) {
  if (v.isArray() && writeDoubleBlock(out, v.array())) return;
  out << static_cast<quint8>(v.type());
  switch (v.type()) {
    case VarType::Empty: break;
    case VarType::Bool:
    case VarType::Int16: out << static_cast<qint16>(v.toInt()); break;
    case VarType::Int32: out << static_cast<qint32>(v.toLong()); break;
    case VarType::Double: out << v.toDouble(); break;
    case VarType::String: writeString(out, v.toString()); break;
    case VarType::Object: {
      ObjectPtr o = v.toObject();
      if (!o) {
        out << quint8(0) << quint64(0);
      } else if (auto* p = dynamic_cast<Proxy*>(o.get()); p && p->conn_.get() == this) {
        out << quint8(1) << quint64(p->id_);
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
        out << quint8(0) << quint64(id);
      }
      break;
    }
    case VarType::Array: {
      const SafeArray& a = v.array();
      out << qint32(a.lower) << quint32(a.items.size());
      for (const Variant& e : a.items) writeVariant(out, e);
      break;
    }
  }
}

Variant Connection::readVariant(QDataStream& in) {
  quint8 t = 0;
  in >> t;
  if (t == kDoubleBlock) return readDoubleBlock(in);
  switch (static_cast<VarType>(t)) {
    case VarType::Empty: return {};
    case VarType::Bool: { qint16 i = 0; in >> i; return Variant(i != 0); }
    case VarType::Int16: { qint16 i = 0; in >> i; return Variant(static_cast<int16_t>(i)); }
    case VarType::Int32: { qint32 i = 0; in >> i; return Variant(static_cast<int32_t>(i)); }
    case VarType::Double: { double d = 0; in >> d; return Variant(d); }
    case VarType::String: return Variant(readString(in));
    case VarType::Object: {
      quint8 owner = 0;
      quint64 id = 0;
      in >> owner >> id;
      if (id == 0) return Variant(ObjectPtr());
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
      qint32 lower = 0;
      quint32 n = 0;
      in >> lower >> n;
      if (in.status() != QDataStream::Ok || n > (1u << 28)) {
        in.setStatus(QDataStream::ReadCorruptData);
        return {};
      }
      SafeArray a;
      a.lower = lower;
      a.items.reserve(n);
      for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i)
        a.items.push_back(readVariant(in));
      return Variant(std::move(a));
    }
  }
  in.setStatus(QDataStream::ReadCorruptData);
  return {};
}

void Connection::writeArgs(QDataStream& out, const Args& args) {
  out << quint16(args.positional.size());
  for (const Variant& v : args.positional) writeVariant(out, v);
  out << quint16(args.named.size());
  for (const NamedArg& n : args.named) {
    writeString(out, n.name);
    writeVariant(out, n.value);
  }
}

void Connection::readArgs(QDataStream& in, Args& args) {
  quint16 n = 0;
  in >> n;
  args.positional.reserve(n);
  for (quint16 i = 0; i < n && in.status() == QDataStream::Ok; ++i)
    args.positional.push_back(readVariant(in));
  in >> n;
  for (quint16 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
    std::string name = readString(in);
    args.named.push_back({std::move(name), readVariant(in)});
  }
}

// The values a callee wrote into the arguments replace the caller's.
void Connection::readArgsBack(QDataStream& in, Args& args) {
  quint16 n = 0;
  in >> n;
  for (quint16 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
    Variant v = readVariant(in);
    if (i < args.positional.size()) args.positional[i] = std::move(v);
  }
  in >> n;
  for (quint16 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
    readString(in);
    Variant v = readVariant(in);
    if (i < args.named.size()) args.named[i].value = std::move(v);
  }
}

// ---- calls -----------------------------------------------------------------

Variant Connection::call(uint64_t objectId, std::string_view name, CallKind kind, Args& args) {
  if (dead_) unavailable();
  auto self = shared_from_this();
  const uint32_t callId = nextCall_++;
  {
    FrameWriter w(out_, outBusy_);
    QDataStream& out = w.stream();
    out << quint8(kCall) << quint32(callId) << quint64(objectId) << quint8(kind);
    writeString(out, name);
    writeArgs(out, args);
    send(w.finish());
  }
  // Wait for the answer, serving the peer's calls meanwhile.
  QByteArray frame;
  while (true) {
    drain();
    auto it = std::find_if(replies_.begin(), replies_.end(),
                           [callId](const Reply& r) { return r.callId == callId; });
    if (it != replies_.end()) {
      frame = std::move(it->frame);
      replies_.erase(it);
      break;
    }
    if (dead_) unavailable();
    waitForData();
  }
  QDataStream in(frame);
  quint8 type = 0, status = 0;
  quint32 id = 0;
  in >> type >> id >> status;
  if (status != 0) {
    qint32 number = 0;
    in >> number;
    throw Error(number, readString(in));
  }
  Variant result = readVariant(in);
  readArgsBack(in, args);
  if (in.status() != QDataStream::Ok) throw Error(kAutomationError, "Automation error: bad reply");
  return result;
}

void Connection::waitForData(bool idle) {
  if (!socket_) {
    markDead();
    return;
  }
  if (socket_->state() != QLocalSocket::ConnectedState) {
    drain();
    markDead();
    return;
  }
  auto* app = QCoreApplication::instance();
  if (app && app->thread() == QThread::currentThread()) {
    if (idle) {
      // Not inside a call: the link's own notifier wakes the event loop.
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      return;
    }
    // Inside a call: listen on this link (the answer usually comes within
    // microseconds), and run the program's event loop (windows, timers,
    // calls on other links) at least every few milliseconds, so that it
    // stays alive however long the answer takes.
    if (!socket_->waitForReadyRead(kLinkWaitMs) && socket_ &&
        socket_->state() != QLocalSocket::ConnectedState) {
      drain();
      markDead();
      return;
    }
    static auto lastEvents = std::chrono::steady_clock::now();
    auto now = std::chrono::steady_clock::now();
    if (now - lastEvents >= std::chrono::milliseconds(kLinkWaitMs)) {
      lastEvents = now;
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      drainOthers(this);
    }
  } else if (!socket_->waitForReadyRead(100) &&
             socket_->state() != QLocalSocket::ConnectedState) {
    drain();
    markDead();
  }
}

void Connection::drain() {
  if (!socket_) return;
  auto self = shared_from_this();
  while (socket_) {
    qint64 avail = socket_->bytesAvailable();
    if (avail < 4) return;
    uchar head[4];
    if (socket_->peek(reinterpret_cast<char*>(head), 4) != 4) return;
    quint32 n = (quint32(head[0]) << 24) | (quint32(head[1]) << 16) | (quint32(head[2]) << 8) | head[3];
    if (avail < 4 + static_cast<qint64>(n)) return;
    socket_->skip(4);
    QByteArray frame;
    frame.resize(n);
    if (socket_->read(frame.data(), n) != n) {
      close();
      return;
    }
    quint8 type = n > 0 ? static_cast<quint8>(frame[0]) : 0;
    if (type == kReply) {
      QDataStream in(frame);
      quint8 t;
      quint32 callId = 0;
      in >> t >> callId;
      replies_.push_back({callId, std::move(frame)});
    } else if (type == kRelease) {
      QDataStream in(frame);
      quint8 t;
      quint64 id = 0;
      quint32 count = 0;
      in >> t >> id >> count;
      release(id, count);
    } else if (type == kCall) {
      QDataStream in(frame);
      quint8 t;
      in >> t;
      serveCall(in);
    } else {
      close();  // not a peer of ours
      return;
    }
  }
}

void Connection::serveCall(QDataStream& in) {
  quint32 callId = 0;
  quint64 objectId = 0;
  quint8 kind = 0;
  in >> callId >> objectId >> kind;
  std::string name = readString(in);
  Args args;
  readArgs(in, args);

  Variant result;
  int32_t errNumber = 0;
  std::string errText;
  try {
    if (in.status() != QDataStream::Ok) throw Error(kAutomationError, "Automation error: bad call");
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
  FrameWriter w(out_, outBusy_);
  QDataStream& out = w.stream();
  out << quint8(kReply) << quint32(callId);
  if (errNumber != 0) {
    out << quint8(1) << qint32(errNumber);
    writeString(out, errText);
  } else {
    out << quint8(0);
    writeVariant(out, result);
    writeArgs(out, args);
  }
  try {
    send(w.finish());
  } catch (const Error&) {
  }
}

void serveUntilEnd(const std::shared_ptr<Connection>& conn, const bool& endRequested) {
  while (!endRequested) {
    if (conn->alive()) {
      conn->drain();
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

}  // namespace automation::detail
