#pragma once
// Objects of other processes: a connection to a peer process over a local
// socket, and the proxies of the peer's objects.  Internal to the library.
//
// Frames: quint32 length, then (QDataStream, big-endian)
//   CALL    u8 1, u32 call id, u64 object id (0: create the ProgID `name`),
//           u8 kind, name, args
//   REPLY   u8 2, u32 call id, u8 0, result, args written back
//           u8 2, u32 call id, u8 1, i32 error number, message
//   RELEASE u8 3, u64 object id, u32 count
// A value is a VarType tag and its data; an array of doubles only may go as
// tag 0x40, lower bound, count and the numbers in one block.
// An object reference is u8 owner (0: the sender's object, 1: the
// receiver's), u64 id.  The sender of its own object counts each sending;
// the receiver keeps one proxy per id and gives the count back on release.
#include <QByteArray>
#include <QBuffer>
#include <QDataStream>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/automation/Object.h"

class QLocalSocket;

namespace automation::detail {

class Connection;

class Proxy final : public Object {
 public:
  Proxy(std::shared_ptr<Connection> conn, uint64_t id) : conn_(std::move(conn)), id_(id) {}
  ~Proxy() override;
  Variant invoke(std::string_view name, CallKind kind, Args& args) override;

  const std::shared_ptr<Connection>& connection() const { return conn_; }
  uint64_t id() const { return id_; }

 private:
  friend class Connection;
  std::shared_ptr<Connection> conn_;
  uint64_t id_;
  uint32_t received_ = 1;  // times the peer sent this reference
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  enum class Side { Client, Server };
  // Takes the connected socket.  `pid`: the server process (client side).
  static std::shared_ptr<Connection> make(QLocalSocket* socket, Side side, long pid);
  ~Connection();

  Variant call(uint64_t objectId, std::string_view name, CallKind kind, Args& args);
  bool alive() const { return !dead_; }
  long pid() const { return pid_; }
  // Drops the link: the peer sees the socket close.
  void close();
  // Handles every complete frame that has arrived.
  void drain();
  // Blocks until more data may have arrived (or the link closed).  `idle`:
  // no call of ours is open (a server between calls).
  void waitForData(bool idle = false);

 private:
  Connection(QLocalSocket* socket, Side side, long pid);
  friend class Proxy;
  struct Exported {
    ObjectPtr object;
    int64_t count;
  };
  struct Reply {
    uint32_t callId;
    QByteArray frame;
  };

  void proxyGone(uint64_t id, uint32_t received);
  void send(const QByteArray& frame);
  void serveCall(QDataStream& in);
  void release(uint64_t id, uint32_t count);
  void markDead();

  void writeVariant(QDataStream& out, const Variant& v);
  Variant readVariant(QDataStream& in);
  bool writeDoubleBlock(QDataStream& out, const SafeArray& a);
  Variant readDoubleBlock(QDataStream& in);
  void writeArgs(QDataStream& out, const Args& args);
  void readArgs(QDataStream& in, Args& args);
  void readArgsBack(QDataStream& in, Args& args);

  QLocalSocket* socket_;
  Side side_;
  long pid_;
  bool dead_ = false;
  uint32_t nextCall_ = 1;
  uint64_t nextId_ = 1;
  int liveProxies_ = 0;
  std::unordered_map<uint64_t, Exported> exports_;
  std::unordered_map<const Object*, uint64_t> exportIds_;
  std::unordered_map<uint64_t, Proxy*> imports_;
  std::vector<Reply> replies_;
  QByteArray frameIn_;
  // Output frame reused between calls (no allocation per call).
  QByteArray out_;
  bool outBusy_ = false;
};

// An object of a class registered in this program; throws kCannotCreate.
ObjectPtr createInProcess(std::string_view progId);
// Programs that use out-of-process objects need an application object for
// the event loop; one is made when the program has none.
void ensureApplication();
// A new server process of `program` gives the object of that name.
ObjectPtr createInProgram(const std::string& program, std::string_view name);
// The object a peer asks for by name: a ProgID of this program, or a name of
// the running-object table (see RunningObjects.cpp).
ObjectPtr bindName(std::string_view name);
// True when the process at the other end of the socket runs as this user
// and, when pid is not 0, is that process.
bool isPeer(QLocalSocket* socket, long pid);
// True while a link that the running-object table accepted is open.
bool runningObjectLinksOpen();

// Serves calls on a connection of a server program until it ends.
void serveUntilEnd(const std::shared_ptr<Connection>& conn, const bool& endRequested);

}  // namespace automation::detail
