#include "links/unit_COMthread.h"

#include <sys/prctl.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

#include "engine/unit_messages.h"
#include "engine/unit_utils.h"
#include "links/line_echo.h"
#include "links/port_open_failure.h"
#include "links/serial_receive.h"
#include "links/silent_answer.h"

namespace vorbel {

namespace {

// Above 19200 bit/s the Modbus serial line fixes the inter-frame silence at 1.75 ms; below, it
// is 3.5 characters of 11 bits (start, 8 data, parity, stop: the longest frame of a character).
std::chrono::microseconds InterFrameGap(std::int32_t bitsPerSecond) {
  if (bitsPerSecond > 19200) return std::chrono::microseconds(1750);
  return std::chrono::microseconds(
      static_cast<std::int64_t>(std::ceil(3.5 * 11 * 1'000'000.0 / bitsPerSecond)));
}

// A frame for device 0 is a broadcast: RTU's first byte, or ASCII's two digits after ":".
bool IsBroadcast(const TBytes& frame, bool ascii) {
  static_assert(kBroadcastAddress == 0, "the ASCII test reads the digits 00");
  if (ascii) return frame.size() >= 3 && frame[0] == ':' && frame[1] == '0' && frame[2] == '0';
  return !frame.empty() && frame[0] == kBroadcastAddress;
}

std::string DiscardedLine(const TBytes& bytes) {
  return "Discarded, buffer: [" + HexDump(bytes) + "]";
}

}  // namespace

TCOMthread::TCOMthread(IDispatcher& dispatcher, ICOMthreadHost& host, const TTiming& timing)
    : FDispatcher(dispatcher), FHost(host), FTiming(timing) {}

TCOMthread::~TCOMthread() {
  Terminate();
  WaitFor();
}

void TCOMthread::Start() {
  FThread = std::thread(&TCOMthread::Execute, this);
}

void TCOMthread::Terminate() {
  std::lock_guard lock(FLock);
  FTerminated = true;
  FWake.notify_all();
}

void TCOMthread::WaitFor() {
  if (FThread.joinable()) FThread.join();
}

void TCOMthread::SendFrame(const TBytes& Frame) {
  std::lock_guard lock(FLock);
  if (FState != TTransferState::tsReady) return;
  FTxFrame = Frame;
  FState = TTransferState::tsSendPending;
  FHandedAt = TClock::now();
  // The frame goes out now, not at the loop's next pass.
  FWake.notify_all();
}

TTransferState TCOMthread::State() const {
  std::lock_guard lock(FLock);
  return FState;
}

std::size_t TCOMthread::BufferedCount() const {
  std::lock_guard lock(FLock);
  return FRxBuffer.size();
}

TCOMthread::TClock::time_point TCOMthread::LastLineTime() const {
  std::lock_guard lock(FLock);
  return FLastLineTime;
}

// A device that answers late mostly misses the time-out by a little (10 ms after 300 ms in a case
// seen): a tenth of the time-out lets such an answer end on the line before the next request
// goes out, instead of being taken for that request's answer. At least the inter-frame silence,
// which every write keeps; at most 100 ms, so that a time-out of seconds does not hold each
// request after a time-out back as long.
std::chrono::microseconds TCOMthread::GuardTime() const {
  const std::chrono::microseconds tenth(std::int64_t{FTiming.TimeOut.load()} * 100);
  return std::clamp(
      tenth, FInterFrameGap,
      std::max<std::chrono::microseconds>(FInterFrameGap, std::chrono::milliseconds(100)));
}

std::int64_t TCOMthread::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now().time_since_epoch())
      .count();
}

std::int64_t TCOMthread::NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(TClock::now().time_since_epoch())
      .count();
}

bool TCOMthread::SilenceExceeded(std::int64_t nowUs) const {
  return FLastRxTime != 0 && SilenceOver(nowUs - FLastRxTime, FSilenceMs);
}

void TCOMthread::Execute() {
  // The inter-frame silence is timed in tens of microseconds; the default timer slack of 50 us
  // would add that much to every wait.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  ICOMthreadHost* host = &FHost;
  FComm = std::make_unique<TComm>(FDispatcher);
  {
    std::lock_guard lock(FLock);
    FRxBuffer.clear();
    FSendTick = 0;
  }
  const std::optional<TBaudrate> speed = BaudrateOf(FBaudRate);
  // The message list belongs to the main thread: the text is taken there.
  if (!speed) FDispatcher.Post([host] { host->ShowMessage(MessageText(msg::UnknownBaudrate)); });
  // An unknown speed leaves the port at 9600 bit/s, and the silences are those of 9600 bit/s.
  const std::int32_t lineSpeed = BaudrateValue(speed.value_or(TBaudrate::br9600));
  FSilenceMs = RtuSilenceMs(lineSpeed);
  FInterFrameGap = InterFrameGap(lineSpeed);
  try {
    FComm->SetDeviceName(FPortName);
    FComm->SetBaudrate(speed.value_or(TBaudrate::br9600));
    FComm->SetParity(FParity);
    FComm->SetStopbits(FStopbits);
    FComm->SetDatabits(FDatabits);
    FComm->OnRxChar = [this](TCommunicationConnection& sender, std::int32_t count) {
      CommRxChar(sender, count);
    };
    FComm->OnTxEmpty = [this](TCommHandle&) { CommTxEmpty(); };
    FComm->Open();
  } catch (const std::exception& e) {
    // The link never went online: no SetOnline. The operator reads why on the error page; the
    // component's own text, meant for a developer, is not shown.
    bool terminated = false;
    {
      std::lock_guard lock(FLock);
      terminated = FTerminated;
    }
    // The line is worded on the main thread, where the message texts live.
    const auto* failure = dynamic_cast<const EComError*>(&e);
    const int error = failure != nullptr ? failure->ErrorCode() : 0;
    const std::string call = failure != nullptr ? failure->FunctionName() : "";
    const std::string group =
        failure != nullptr && PortFailureOf(error, call) == TPortFailure::pfNoAccess
            ? DeviceGroupName(CommDevicePath(FPortName))
            : "";
    if (!terminated) {
      FDispatcher.Post([host, failure = failure != nullptr, port = FPortName, error, call, group] {
        if (failure) host->LogError(PortOpenFailureText(port, error, call, group));
        host->StartOfflineBlink();
      });
    }
    FComm.reset();
    return;
  }
  {
    // Ready before the host hears of it, so that its send step finds the frame accepted.
    std::lock_guard lock(FLock);
    FState = TTransferState::tsReady;
  }
  FDispatcher.Post([host] {
    host->SetOnline(true);
    host->ReadyForFrame();
  });

  // A port that has gone ends the loop: every later pass would fail the same way, and the link
  // would stay online with nothing but time-outs.
  bool lost = false;
  {
    std::unique_lock lock(FLock);
    for (;;) {
      try {
        if (!LoopPass(lock)) break;
      } catch (const EComError& e) {
        if (PortGone(e.ErrorCode())) {
          lost = true;
          break;
        }
        if (!lock.owns_lock()) lock.lock();
      } catch (const std::exception&) {
        // A failed pass is dropped; a frame that could not be written ends by time-out.
        if (!lock.owns_lock()) lock.lock();
      }
    }
  }

  try {
    FComm->PurgeIn();
    FComm->PurgeOut();
  } catch (const std::exception&) {
    // Closing releases the device whatever the purges report.
  }
  FComm->Close();
  FDispatcher.Post([host, lost, port = FPortName] {
    if (lost) host->LogError(PortLostText(port));
    host->SetOnline(false);
  });
  FComm.reset();
}

bool TCOMthread::LoopPass(std::unique_lock<std::mutex>& lock) {
  FWake.wait_for(lock, std::chrono::milliseconds(1),
                 [&] { return FTerminated || FState == TTransferState::tsSendPending; });
  if (FTerminated) return false;
  ICOMthreadHost* host = &FHost;

  // A burst of discarded bytes is over where a frame would be: after the inter-frame silence.
  if (!FDiscarded.empty() && TClock::now() - FLastLineTime > FInterFrameGap) ReportDiscarded(lock);

  if (FState == TTransferState::tsSendPending) {
    WritePending(lock);
    return true;
  }
  if (FState == TTransferState::tsAwaitAnswer) EndAwait(lock);

  // Without a check sum only the silence after the latest bytes ends an RTU answer. It is looked
  // for here as well as at the next bytes, so that the last answer is delivered when none follow;
  // bytes still waiting in the driver are no silence.
  if (!FAscii && FNoCheck && SilenceExceeded(NowUs())) {
    std::optional<TBytes> frame = SilentRtuAnswer(FRxBuffer);
    if (!frame || FComm->InQueCount() > 0) return true;
    FState = TTransferState::tsReady;
    FRxBuffer.clear();
    lock.unlock();
    FDispatcher.Post([host, frame = std::move(*frame)] {
      host->DeliverFrame(frame);
      host->ReadyForFrame();
    });
    lock.lock();
  }
  return true;
}

void TCOMthread::WritePending(std::unique_lock<std::mutex>& lock) {
  ICOMthreadHost* host = &FHost;
  const TClock::time_point now = TClock::now();
  // Modbus devices take a frame that follows the previous one too closely as its continuation;
  // after a time-out the line is given the guard time to fall silent.
  const TClock::time_point writeAt = FLastLineTime + (FDiscarding ? GuardTime() : FInterFrameGap);
  // Bytes still waiting in the driver came later than the latest handled: no silence.
  const bool unread = FComm->InQueCount() > 0;
  if (now < writeAt || unread) {
    // Bytes on the line restart the wait; they may hold the frame back for the answer time-out
    // at most. The frame is then dropped unsent, and the queue's next send step finds the
    // request timed out, as if it had gone unanswered.
    const bool lineBusy = unread || FLastLineTime > FHandedAt;
    const TClock::time_point dropAt = FHandedAt + std::chrono::milliseconds(FTiming.TimeOut.load());
    if (lineBusy && now > dropAt) {
      FState = TTransferState::tsReady;
      FTxFrame.clear();
      // What was collected before is stale, and its time no measure of a silence in what comes.
      FRxBuffer.clear();
      FLastRxTime = 0;
      lock.unlock();
      FDispatcher.Post([host] { host->ReadyForFrame(); });
      lock.lock();
      return;
    }
    TClock::time_point wakeAt = unread ? now + std::chrono::milliseconds(1) : writeAt;
    if (lineBusy) wakeAt = std::min(wakeAt, dropAt + std::chrono::milliseconds(1));
    FWake.wait_until(lock, wakeAt, [&] { return FTerminated; });
    return;
  }
  if (!FDiscarded.empty()) {
    ReportDiscarded(lock);
    return;
  }
  FState = TTransferState::tsAwaitAnswer;
  FRxBuffer.clear();
  FLastRxTime = 0;
  FBroadcast = IsBroadcast(FTxFrame, FAscii);
  // What arrives during a broadcast's turnaround answers nothing either.
  FDiscarding = FBroadcast;
  // Set before the write as well, so that a write that fails still waits out the time-out.
  FSendTick = NowMs();
  const TBytes frame = FTxFrame;
  if (FEcho) FEchoLeft = frame;
  lock.unlock();
  FComm->PurgeIn();
  FComm->WriteString(frame);
  lock.lock();
  FSendTick = NowMs();
  FLastLineTime = TClock::now();
}

void TCOMthread::EndAwait(std::unique_lock<std::mutex>& lock) {
  ICOMthreadHost* host = &FHost;
  const std::int64_t elapsed = NowMs() - FSendTick;
  if (FBroadcast) {
    // No device answers a broadcast; the line is theirs until the turnaround delay is over.
    if (elapsed <= kBroadcastTurnaroundMs) return;
    FBroadcast = false;
    FState = TTransferState::tsReady;
    lock.unlock();
    FDispatcher.Post([host] { host->ReadyForFrame(); });
    lock.lock();
    return;
  }
  if (elapsed <= FTiming.TimeOut.load()) return;
  std::string line;
  if (!FRxBuffer.empty()) line = "TimeOut, buffer: [" + HexDump(FRxBuffer) + "]";
  FState = TTransferState::tsReady;
  FRxBuffer.clear();
  // A late answer may still come; the guard time of silence is counted from now.
  FDiscarding = true;
  FLastLineTime = TClock::now();
  lock.unlock();
  FDispatcher.Post([host, line] {
    if (!line.empty()) host->AppendPlainErrorLine(line);
    host->ReadyForFrame();
  });
  lock.lock();
}

void TCOMthread::ReportDiscarded(std::unique_lock<std::mutex>& lock) {
  ICOMthreadHost* host = &FHost;
  const std::string line = DiscardedLine(FDiscarded);
  TBytes bytes;
  bytes.swap(FDiscarded);
  lock.unlock();
  FDispatcher.Post([host, line, bytes = std::move(bytes)] {
    host->AppendPlainErrorLine(line);
    host->BytesDropped(bytes);
    host->CountUndefined();
  });
  lock.lock();
}

void TCOMthread::CommTxEmpty() {
  std::lock_guard lock(FLock);
  // The answer time-out runs from the end of the transmission.
  FSendTick = NowMs();
  // On a pseudo-terminal the transmitter-empty report can come after the answer's first bytes;
  // the line then last moved when those arrived, not now.
  if (FLastRxTime == 0) FLastLineTime = TClock::now();
}

void TCOMthread::CommRxChar(TCommunicationConnection& Sender, std::int32_t Count) {
  // The bytes arrived when the event thread counted them, unless more have come since: the main
  // thread may run this handler much later, and at 115200 bit/s that delay added to each
  // silence before the next request cost 2 % of the exchanges.
  const TClock::time_point handled = TClock::now();
  const TCommHandle::TRxArrival arrival = FComm->RxArrival();
  const TClock::time_point now =
      Count <= arrival.Waiting && arrival.At <= handled ? arrival.At : handled;
  const std::int64_t nowUs =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  TBytes chunk;
  try {
    Sender.ReadString(Count, chunk);
  } catch (const std::exception&) {
    return;
  }
  if (chunk.empty()) return;

  TSerialReceipt receipt;
  std::string discardedLine;
  TBytes discarded;
  {
    std::lock_guard lock(FLock);
    FLastLineTime = now;
    // The echo of the request is the line's, not the device's: no answer, no discarded bytes.
    const std::span<const std::uint8_t> heard = SkipEcho(FEchoLeft, chunk);
    if (heard.empty()) return;
    chunk.erase(chunk.begin(), chunk.end() - static_cast<std::ptrdiff_t>(heard.size()));
    if (FDiscarding || FState == TTransferState::tsSendPending) {
      // Bytes before the request went out cannot begin its answer: a stray copy of the previous
      // answer, a late answer after a time-out, noise. The line was busy all the same, and the
      // request waits for it to fall silent. After a time-out or a broadcast they are reported,
      // a burst at a time, and no longer than a frame.
      if (FDiscarding) {
        FDiscarded.insert(FDiscarded.end(), chunk.begin(), chunk.end());
        if (FDiscarded.size() >= LongestSerialFrame(FAscii)) {
          discardedLine = DiscardedLine(FDiscarded);
          discarded.swap(FDiscarded);
        }
      }
    } else {
      // Without a check sum the silence ends the answer before these bytes, unless the loop has
      // delivered it already.
      receipt = ReceiveChunk(FRxBuffer, chunk,
                             {.Ascii = FAscii,
                              .NoCheck = FNoCheck,
                              .SilenceBefore = SilenceExceeded(nowUs),
                              .Awaiting = FState == TTransferState::tsAwaitAnswer,
                              .Request = FTxFrame});
      FLastRxTime = nowUs;
      if (receipt.Frame) FState = TTransferState::tsReady;
    }
  }

  // This handler runs on the main thread, so the host is called directly, without the lock.
  if (receipt.SilenceMark) FHost.AppendCaptionMark(".");
  if (receipt.Frame) FHost.DeliverFrame(*receipt.Frame);
  if (receipt.InvalidPacket) {
    FHost.AppendPlainErrorLine("Invalid packet: [" + HexDump(*receipt.InvalidPacket) + "]");
    FHost.BytesDropped(*receipt.InvalidPacket);
  }
  if (!discardedLine.empty()) {
    FHost.AppendPlainErrorLine(discardedLine);
    FHost.BytesDropped(discarded);
    FHost.CountUndefined();
  }
  if (receipt.Frame) FHost.ReadyForFrame();
}

}  // namespace vorbel
