#include "links/unit_COMthread.h"

#include <sys/prctl.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "engine/unit_utils.h"
#include "links/rtu_answer.h"

namespace vorbel {

namespace {

// Above 19200 bit/s the Modbus serial line fixes the inter-frame silence at 1.75 ms; below, it
// is 3.5 characters of 11 bits (start, 8 data, parity, stop: the longest frame of a character).
std::chrono::microseconds InterFrameGap(std::int32_t bitsPerSecond) {
  if (bitsPerSecond > 19200) return std::chrono::microseconds(1750);
  return std::chrono::microseconds(
      static_cast<std::int64_t>(std::ceil(3.5 * 11 * 1'000'000.0 / bitsPerSecond)));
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
  // The frame goes out now, not at the loop's next pass.
  FWake.notify_all();
}

TTransferState TCOMthread::State() const {
  std::lock_guard lock(FLock);
  return FState;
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
  return FLastRxTime != 0 && (nowUs - FLastRxTime) / 1000 > FSilenceMs;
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
  if (!speed) FDispatcher.Post([host] { host->ShowMessage(kUnknownBaudrateText); });
  // An unknown speed leaves the port at 9600 bit/s, and the silences are those of 9600 bit/s.
  const std::int32_t lineSpeed = BaudrateValue(speed.value_or(TBaudrate::br9600));
  FSilenceMs = static_cast<std::int32_t>(std::lround(80000.0 / lineSpeed));
  FInterFrameGap = InterFrameGap(lineSpeed);
  try {
    FComm->SetDeviceName(FPortName);
    FComm->SetBaudrate(speed.value_or(TBaudrate::br9600));
    FComm->SetParity(FParity);
    FComm->SetStopbits(TStopbits::sb10);
    FComm->OnRxChar = [this](TCommunicationConnection& sender, std::int32_t count) {
      CommRxChar(sender, count);
    };
    FComm->OnTxEmpty = [this](TCommHandle&) { CommTxEmpty(); };
    FComm->Open();
  } catch (const std::exception&) {
    // The link never went online: no SetOnline, and the error text is not shown.
    bool terminated = false;
    {
      std::lock_guard lock(FLock);
      terminated = FTerminated;
    }
    if (!terminated) FDispatcher.Post([host] { host->StartOfflineBlink(); });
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

  {
    std::unique_lock lock(FLock);
    for (;;) {
      try {
        if (!LoopPass(lock)) break;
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
  FDispatcher.Post([host] { host->SetOnline(false); });
  FComm.reset();
}

bool TCOMthread::LoopPass(std::unique_lock<std::mutex>& lock) {
  FWake.wait_for(lock, std::chrono::milliseconds(1),
                 [&] { return FTerminated || FState == TTransferState::tsSendPending; });
  if (FTerminated) return false;
  ICOMthreadHost* host = &FHost;

  if (FState == TTransferState::tsSendPending) {
    // Modbus devices take a frame that follows the previous one too closely as its continuation.
    const TClock::time_point writeAt = FLastLineTime + FInterFrameGap;
    if (TClock::now() < writeAt) {
      FWake.wait_until(lock, writeAt, [&] { return FTerminated; });
      return !FTerminated;
    }
    FState = TTransferState::tsAwaitAnswer;
    FRxBuffer.clear();
    FLastRxTime = 0;
    // Set before the write as well, so that a write that fails still waits out the time-out.
    FSendTick = NowMs();
    const TBytes frame = FTxFrame;
    lock.unlock();
    FComm->PurgeIn();
    FComm->WriteString(frame);
    lock.lock();
    FSendTick = NowMs();
    FLastLineTime = TClock::now();
    return true;
  }

  if (FState == TTransferState::tsAwaitAnswer && NowMs() - FSendTick > FTiming.TimeOut.load()) {
    std::string line;
    if (!FRxBuffer.empty()) line = "TimeOut, buffer: [" + HexDump(FRxBuffer) + "]";
    FState = TTransferState::tsReady;
    FRxBuffer.clear();
    lock.unlock();
    FDispatcher.Post([host, line] {
      if (!line.empty()) host->AppendPlainErrorLine(line);
      host->ReadyForFrame();
    });
    lock.lock();
    return true;
  }

  // Without a check sum only the silence after the latest bytes ends an RTU answer. It is looked
  // for here as well as at the next bytes, so that the last answer is delivered when none follow;
  // bytes still waiting in the driver are no silence.
  if (!FAscii && FNoCheck && FRxBuffer.size() > 2 && SilenceExceeded(NowUs()) &&
      FComm->InQueCount() <= 0) {
    TBytes frame(FRxBuffer.begin(), FRxBuffer.end() - 2);
    FState = TTransferState::tsReady;
    FRxBuffer.clear();
    lock.unlock();
    FDispatcher.Post([host, frame = std::move(frame)] {
      host->DeliverFrame(frame);
      host->ReadyForFrame();
    });
    lock.lock();
  }
  return true;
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
  const std::int64_t nowUs = NowUs();
  const TClock::time_point now = TClock::now();
  TBytes chunk;
  try {
    Sender.ReadString(Count, chunk);
  } catch (const std::exception&) {
    return;
  }
  if (chunk.empty()) return;

  bool mark = false;
  std::vector<TBytes> frames;
  std::string invalidLine;
  {
    std::lock_guard lock(FLock);
    if (FState == TTransferState::tsSendPending) {
      // These bytes came before the request went out, so they cannot begin its answer: a stray
      // copy of the previous answer, or noise. The line was busy all the same, and the request
      // waits for it to fall silent.
      FLastLineTime = now;
      return;
    }
    if (!FAscii && SilenceExceeded(nowUs)) {
      mark = true;
      // Without a check sum the silence ended the answer before these bytes, unless the loop has
      // delivered it already; a remnant of two bytes or fewer is no answer.
      if (FNoCheck) {
        if (FRxBuffer.size() > 2) {
          frames.emplace_back(FRxBuffer.begin(), FRxBuffer.end() - 2);
          FState = TTransferState::tsReady;
        }
        FRxBuffer.clear();
      }
    }
    FLastLineTime = now;
    FLastRxTime = nowUs;
    const std::size_t tested = FRxBuffer.size();
    FRxBuffer.insert(FRxBuffer.end(), chunk.begin(), chunk.end());

    if (FAscii) {
      // Without a ":" the bytes stay, and the time-out line shows them.
      const auto colon = std::find(FRxBuffer.begin(), FRxBuffer.end(), ':');
      const bool started = colon != FRxBuffer.end();
      if (started) FRxBuffer.erase(FRxBuffer.begin(), colon);
      static constexpr std::uint8_t kLineEnd[] = {'\r', '\n'};
      const auto end =
          std::search(FRxBuffer.begin(), FRxBuffer.end(), std::begin(kLineEnd), std::end(kLineEnd));
      if (started && end != FRxBuffer.end()) {
        const std::string text(FRxBuffer.begin() + 1, end);
        TBytes frame = HexToBytes(text);
        bool good = !frame.empty();
        if (good && !FNoCheck) good = Lrc(TBytes(frame.begin(), frame.end() - 1)) == frame.back();
        if (good) {
          FState = TTransferState::tsReady;
          frames.push_back(std::move(frame));
        } else {
          invalidLine = "Invalid packet: [" + HexDump(frame) + "]";
        }
        // Bytes after the line end wait for the next chunk.
        FRxBuffer.erase(FRxBuffer.begin(), end + 2);
      }
    } else if (!FNoCheck) {
      // Searched after every chunk: the answer is complete when its CRC matches. A delivered
      // frame leaves the buffer with the noise around it, so that a frame after it (the
      // request's own answer after a stray one that the queue refused) is recognised on its own.
      if (const auto span = FindRtuAnswer(FRxBuffer, tested, FTxFrame)) {
        const auto start = FRxBuffer.begin() + static_cast<std::ptrdiff_t>(span->Start);
        frames.emplace_back(start, start + static_cast<std::ptrdiff_t>(span->Length - 2));
        FState = TTransferState::tsReady;
        FRxBuffer.clear();
      }
    }
  }

  // This handler runs on the main thread, so the host is called directly, without the lock.
  if (mark) FHost.AppendCaptionMark(".");
  for (const TBytes& frame : frames)
    FHost.DeliverFrame(frame);
  if (!invalidLine.empty()) FHost.AppendPlainErrorLine(invalidLine);
  if (!frames.empty()) FHost.ReadyForFrame();
}

}  // namespace vorbel
