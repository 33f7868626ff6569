/*
 * Builds the chosen slave and the address that reaches it. For serial framings the socat pair
 * comes first, because the slave needs the path of its second device when it starts.
 */
#include "support/slave_link.h"

namespace vorbel::test {

TSlaveOnLink::TSlaveOnLink(const TSlaveChoice& choice, const std::string& slaveProgram,
                           std::int32_t baud)
    : FFraming(choice.Framing) {
  std::string device;
  if (FFraming != TPeerFraming::pfTcp) {
    FPair = std::make_unique<TSocatPtyPair>();
    device = FPair->Second();
    FAddress = FPair->First();
  }
  std::uint16_t port = 0;
  if (choice.Software == TSlaveSoftware::ssPymodbus) {
    FPymodbus = std::make_unique<TPymodbusPeer>(FFraming, device);
    port = FPymodbus->Port();
  } else {
    FLibmodbus = std::make_unique<TLibmodbusSlave>(slaveProgram, FFraming, device, baud);
    port = FLibmodbus->Port();
  }
  // A TCP address is known only now, as the port comes from the started slave.
  if (FFraming == TPeerFraming::pfTcp) FAddress = "127.0.0.1:" + std::to_string(port);
}

}  // namespace vorbel::test
