// The register monitor's side of the answers, as vorbel-cli sees it: every read answer and
// write echo still goes to the register monitor, and the command line keeps a copy of the read
// answers to print.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/que_ports.h"
#include "engine/unit_types.h"

namespace vorbel::cli {

class TRegisterRecorder final : public IRegisterMonitor {
 public:
  explicit TRegisterRecorder(IRegisterMonitor& monitor) : FMonitor(monitor) {}

  void StoreAnswer(const TRegArray& values, std::uint8_t function) override {
    FMonitor.StoreAnswer(values, function);
    Received.insert(Received.end(), values.begin(), values.end());
    ++Answers;
  }
  void ShowEcho(std::uint16_t address, bool matched) override {
    FMonitor.ShowEcho(address, matched);
  }

  TRegArray Received;        // the entries of the read answers, in the order of their arrival
  std::int64_t Answers = 0;  // read answers stored

 private:
  IRegisterMonitor& FMonitor;
};

}  // namespace vorbel::cli
