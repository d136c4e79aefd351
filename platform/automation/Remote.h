#pragma once
// Objects of other processes: a connection to a peer process over a local
// (Unix-domain) socket, and the proxies of the peer's objects.  Internal to
// the library.
//
// Frames: u32 length, then (big-endian)
//   CALL    u8 1, u32 call id, u64 object id (0: create the ProgID `name`),
//           u8 kind, name, args
//   REPLY   u8 2, u32 call id, u8 0, result, args written back
//           u8 2, u32 call id, u8 1, i32 error number, message
//   RELEASE u8 3, u64 object id, u32 count
// A string is a u32 length and its bytes.  A value is a VarType tag and its
// data (Bool and Int16 as i16, Int32 as i32, Double as IEEE 754 binary64);
// an array of doubles only may go as tag 0x40, lower bound, count and the
// numbers in one block.
// An object reference is u8 owner (0: the sender's object, 1: the
// receiver's), u64 id.  The sender of its own object counts each sending;
// the receiver keeps one proxy per id and gives the count back on release.
//
// The socket is read and written directly (one write per frame, reads of
// whatever has arrived into a buffer kept between calls); the program's event
// loop watches it only while the connection has nothing else to do.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/automation/Object.h"

class QSocketNotifier;

namespace automation::detail {

class Connection;
class WireReader;
class WireWriter;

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
  // Takes the connected socket descriptor.  `pid`: the server process
  // (client side).
  static std::shared_ptr<Connection> make(int fd, Side side, long pid);
  ~Connection();

  Variant call(uint64_t objectId, std::string_view name, CallKind kind, Args& args);
  bool alive() const { return !dead_; }
  long pid() const { return pid_; }
  // Drops the link: the peer sees the socket close.
  void close();
  // Reads what has arrived and handles every complete frame.
  void drain();
  // Handles the complete frames already read.
  void handleFrames();
  // Blocks until more data may have arrived (or the link closed).  `idle`:
  // no call of ours is open (a server between calls).
  void waitForData(bool idle = false);

 private:
  Connection(int fd, Side side, long pid);
  friend class Proxy;
  struct Exported {
    ObjectPtr object;
    int64_t count;
  };
  struct Reply {
    uint32_t callId;
    std::vector<char> frame;
  };

  void proxyGone(uint64_t id, uint32_t received);
  void send(const std::vector<char>& frame);
  // Reads what the socket holds into the input buffer: bytes read, 0 at the
  // end of the link, -1 when nothing was there.
  long readAvailable();
  // Waits up to `ms` for the socket to be readable and reads; false when
  // nothing arrived.
  bool pollAndRead(int ms);
  // Reads the link without sleeping for a few microseconds; false when
  // nothing arrived.
  bool spinRead();
  void serveCall(WireReader& in);
  void release(uint64_t id, uint32_t count);
  // Marks the link dead and lets its socket go.
  void markDead();
  // Stops watching the socket and closes it.
  void releaseSocket();
  std::vector<char> takeBuffer();
  void giveBack(std::vector<char>&& buffer);

  void writeVariant(WireWriter& out, const Variant& v);
  Variant readVariant(WireReader& in);
  bool writeDoubleBlock(WireWriter& out, const SafeArray& a);
  Variant readDoubleBlock(WireReader& in);
  void writeArgs(WireWriter& out, const Args& args);
  void readArgs(WireReader& in, Args& args);
  void readArgsBack(WireReader& in, Args& args);

  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  Side side_;
  long pid_;
  bool dead_ = false;
  bool atEnd_ = false;  // the peer closed its end; frames may remain
  uint32_t nextCall_ = 1;
  uint64_t nextId_ = 1;
  int liveProxies_ = 0;
  std::unordered_map<uint64_t, Exported> exports_;
  std::unordered_map<const Object*, uint64_t> exportIds_;
  std::unordered_map<uint64_t, Proxy*> imports_;
  std::vector<Reply> replies_;
  // Input: bytes [inStart_, inEnd_) of in_ have arrived and are not handled.
  std::vector<char> in_;
  size_t inStart_ = 0;
  size_t inEnd_ = 0;
  // Output frame reused between calls (no allocation per call).
  std::vector<char> out_;
  bool outBusy_ = false;
  // Frame buffers kept for reuse.
  std::vector<std::vector<char>> spare_;
};

// An object of a class registered in this program; throws kCannotCreate.
ObjectPtr createInProcess(std::string_view progId);
// Programs that use out-of-process objects need an application object for
// the event loop; one is made when the program has none.
void ensureApplication();
// A new server process of `program` gives the object of that name.
ObjectPtr createInProgram(const std::string& program, std::string_view name);
// A server program this program started, whose link has ended, is reaped
// from the event loop as soon as its process ends (no zombie is left while
// the program waits for its next event).
void reapWhenEnded(long pid);
// The object a peer asks for by name: a ProgID of this program, or a name of
// the running-object table (see RunningObjects.cpp).
ObjectPtr bindName(std::string_view name);
// True while a link that the running-object table accepted is open.
bool runningObjectLinksOpen();

// Serves calls on a connection of a server program until it ends.
void serveUntilEnd(const std::shared_ptr<Connection>& conn, const std::atomic<bool>& endRequested);

// Local sockets: a listening socket at `path` (its folder keeps others
// out), a connection to one, and whether the peer runs as this user and,
// when pid is not 0, is that process.
int listenLocal(const std::string& path, std::string& error);
int acceptLocal(int listener, int waitMs);
int connectLocal(const std::string& path);
bool peerIs(int fd, long pid);

}  // namespace automation::detail
