// The serial port's event thread: waits for the events of an open port (characters received,
// transmitter empty, line-state changes) and runs the component's handlers for them, on the main
// thread unless the component says otherwise.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "links/CommConnect.h"

namespace vorbel {

class TCommEventThread {
 public:
  TCommEventThread(TCommHandle& owner, int handle, TCommEventTypes events);
  ~TCommEventThread();
  TCommEventThread(const TCommEventThread&) = delete;
  TCommEventThread& operator=(const TCommEventThread&) = delete;

  // Asks the thread to end; a handler call that has not started yet is dropped, one that runs
  // on another thread is waited for.
  void Stop();
  void WaitFor();
  // Bytes went to the driver: the transmitter-empty event follows once they have left.
  void NotifyWritten();

 private:
  // One handler call handed to the main thread, which the event thread waits for.
  struct TPendingCall {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Cancelled = false;
    bool Running = false;
    bool Finished = false;
    std::thread::id Runner;
  };

  void Execute();
  void Dispatch(TCommEventTypes mask);
  void Wake();

  int FHandle;
  TCommHandle& FOwner;
  int FEvent = -1;  // eventfd that Stop and NotifyWritten signal
  TCommEventTypes FMonitored;
  std::atomic<std::uint64_t> FWrites{0};
  std::mutex FCallLock;
  bool FTerminated = false;
  std::shared_ptr<TPendingCall> FCall;
  std::thread FThread;
};

}  // namespace vorbel
