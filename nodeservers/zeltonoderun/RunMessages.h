#pragma once
// What the worker thread of a library call hands to the server's main thread:
// the loader's messages, the run's failure text and the run's end, queued in
// order without waiting.  The worker never waits on the main thread, which
// may itself be waiting (in a call to the client that serves the client's
// wait for the run) for the run to end.  The main thread hands each message
// to the client's message window and takes the run's end only after every
// message queued before it has gone out; each of its waits for a run serves
// the queue, so a wait entered while a message is being handed on still sees
// the end.
#include <QDeadlineTimer>

#include <functional>
#include <string>

namespace zeltonoderun {

// Worker thread.  The loader's message, just written to the share file: its
// text is queued (the next message overwrites the file).
void queueShareFileMessage(const std::string& shareFile);
// A text printed to the message window as one message.
void queueText(std::string text);
// The run's end, taken on the main thread after everything queued before it.
void queueRunEnd(std::function<void()> end);

// Main thread: hands on everything queued, in order.  A wait entered while an
// item is being handed on may call it again: it goes on with the next item.
void deliverQueued();
// Main thread: serves events and the queue while `waiting` answers true, and
// at most until the deadline.
void serveWhile(const std::function<bool()>& waiting, QDeadlineTimer deadline = QDeadlineTimer::Forever);

}  // namespace zeltonoderun
