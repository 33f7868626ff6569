// The serial I/O thread: while a serial link is open it owns the port, writes each frame that
// the queue hands over, gathers the answer, recognises its end and check sum, and hands it to
// the queue; it keeps its own answer time-out and drives the line one exchange at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/dispatcher.h"
#include "engine/timing.h"
#include "engine/unit_types.h"
#include "links/CommConnect.h"

namespace vorbel {

// The thread's hand-over state, which the send timer reads.
enum class TTransferState : std::uint8_t {
  tsAwaitAnswer = 0,  // a frame is out (or the port is not open yet): answer or time-out awaited
  tsReady = 1,        // the next frame is accepted
  tsSendPending = 2,  // a frame has been handed over and waits to be written
};

// What the thread reaches outside itself. Every call is made on the main thread, in the order in
// which the thread makes them.
class ICOMthreadHost {
 public:
  virtual ~ICOMthreadHost() = default;
  // True once the port is open, false once it has been closed after being online.
  virtual void SetOnline(bool online) = 0;
  virtual void StartOfflineBlink() = 0;
  // A line on the error page as it is: no time stamp, and the page's tab is not marked.
  virtual void AppendPlainErrorLine(const std::string& line) = 0;
  // A line on the error page as the queue writes its own: time-stamped, the page's tab marked.
  virtual void LogError(const std::string& text) = 0;
  // Bytes that came when no answer was awaited, discarded: one more undefined answer.
  virtual void CountUndefined() = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // Appends the mark to the window caption; the queue's Clear restores the caption.
  virtual void AppendCaptionMark(const std::string& mark) = 0;
  // An answer for the queue's HandleAnswer.
  virtual void DeliverFrame(const TBytes& frame) = 0;
  // The thread accepts a frame again: once online, after an answer, a time-out, a broadcast's
  // turnaround, or a frame dropped unsent on a busy line. The send step may run now instead of
  // at its next tick.
  virtual void ReadyForFrame() = 0;
  // Bytes discarded (the burst of ReportDiscarded's line) or an invalid packet, as they came
  // from the line, for the traffic monitor.
  virtual void BytesDropped(const TBytes& /*bytes*/) {}
};

class TCOMthread {
 public:
  // Created suspended in tsAwaitAnswer; the creator sets the five settings below, then Start.
  TCOMthread(IDispatcher& dispatcher, ICOMthreadHost& host, const TTiming& timing);
  // Tells the thread to end and waits for it. Safe on the main thread: the thread never waits
  // for the main thread, and a port event that has not been handled yet is dropped.
  ~TCOMthread();
  TCOMthread(const TCOMthread&) = delete;
  TCOMthread& operator=(const TCOMthread&) = delete;

  std::string FPortName;       // as the operator typed it, for example COM3, or a device path
  std::int32_t FBaudRate = 0;  // bit/s
  TParity FParity = TParity::paNone;
  bool FAscii = false;    // Modbus ASCII framing instead of RTU
  bool FNoCheck = false;  // the check sum of received frames is not verified
  TDatabits FDatabits = TDatabits::da8;
  TStopbits FStopbits = TStopbits::sb10;
  // The line brings back each request before its answer (an RS-485 adapter that hears itself):
  // those bytes are skipped.
  bool FEcho = false;

  void Start();
  // The thread leaves its loop within about a millisecond, closes the port and ends.
  void Terminate();
  void WaitFor();

  // Called by the send timer on the main thread: takes the frame only in tsReady.
  void SendFrame(const TBytes& Frame);
  TTransferState State() const;
  // Bytes kept for the search of a frame (at most the longest frame while none is awaited).
  std::size_t BufferedCount() const;
  // When the line last moved: bytes arrived, or a write ended. The silence before the next
  // write is timed from it.
  std::chrono::steady_clock::time_point LastLineTime() const;

 private:
  using TClock = std::chrono::steady_clock;

  void Execute();
  // One pass of the loop after its wait; false when the thread is to end.
  bool LoopPass(std::unique_lock<std::mutex>& lock);
  void CommRxChar(TCommunicationConnection& Sender, std::int32_t Count);
  void CommTxEmpty();
  // The line has been silent for longer than FSilenceMs since the latest bytes (lock held).
  bool SilenceExceeded(std::int64_t nowUs) const;
  // The write step of a handed-over frame, once the line allows it (lock held, released while
  // writing).
  void WritePending(std::unique_lock<std::mutex>& lock);
  // The end of the wait for an answer, or of a broadcast's turnaround (lock held).
  void EndAwait(std::unique_lock<std::mutex>& lock);
  // Hands the discarded bytes of the latest burst to the host (lock held, released meanwhile).
  void ReportDiscarded(std::unique_lock<std::mutex>& lock);
  // The silence the next write waits for after a time-out.
  std::chrono::microseconds GuardTime() const;
  static std::int64_t NowMs();
  static std::int64_t NowUs();

  IDispatcher& FDispatcher;
  ICOMthreadHost& FHost;
  const TTiming& FTiming;

  // 80 bit times, rounded to whole milliseconds: the silence that ends an RTU answer received
  // without check sum.
  std::int32_t FSilenceMs = 0;
  // The least silence between the latest byte on the line and the next write: 3.5 characters.
  std::chrono::microseconds FInterFrameGap{0};
  std::unique_ptr<TComm> FComm;

  mutable std::mutex FLock;  // around every field below
  std::condition_variable FWake;
  bool FTerminated = false;
  TBytes FRxBuffer;  // bytes received since the latest write, delivery or time-out
  TBytes FTxFrame;   // the frame handed over by SendFrame
  TTransferState FState = TTransferState::tsAwaitAnswer;
  std::int64_t FSendTick = 0;    // ms: the latest write, or the moment the transmitter ran empty
  std::int64_t FLastRxTime = 0;  // us: the latest bytes received; 0 means none since the write
  TClock::time_point FLastLineTime{};  // the latest byte received or sent
  TClock::time_point FHandedAt{};      // when SendFrame took the pending frame
  // The frame out is addressed to every device: none answers, the line is theirs for the
  // turnaround delay.
  bool FBroadcast = false;
  // After a time-out or a broadcast, until the next write: what arrives answers nothing that is
  // awaited; it is discarded, and the next write waits for the guard time of silence.
  bool FDiscarding = false;
  TBytes FDiscarded;  // the discarded bytes of the latest burst, not yet reported
  TBytes FEchoLeft;   // the echo of the frame written last still to come (FEcho)

  std::thread FThread;
};

}  // namespace vorbel
