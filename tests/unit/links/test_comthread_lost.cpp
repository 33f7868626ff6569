// A serial port that goes away while the link is online (an adapter unplugged): the link goes
// offline and the error page says why, instead of staying online with time-outs for ever.
#include <algorithm>

#include "engine/unit_messages.h"
#include "links/port_open_failure.h"
#include "support/pty_pair.h"
#include "test_comthread_fixture.h"

namespace vorbel::test {
namespace {

// The socat pair ends as an unplugged adapter does: the device hangs up and its file goes.
TEST_F(ComThreadTest, APortThatDisappearsTakesTheLinkOfflineWithTheReason) {
  TSocatPtyPair pair;
  Create(false, false, 9600, TParity::paNone, pair.First());
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Host.Log.size() >= 2; }));
  ASSERT_EQ(Host.Log, (TLog{"Online 1", "Ready"}));
  pair.Stop();
  Thread->SendFrame(kRequest);  // the next poll's frame finds the port gone
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return !Host.Online; }))
      << "the link stays online after its port has gone";
  const std::string reason = "Error " + PortLostText(pair.First());
  EXPECT_NE(std::find(Host.Log.begin(), Host.Log.end(), reason), Host.Log.end()) << reason;
  EXPECT_EQ(Host.Log.back(), "Online 0");
}

}  // namespace
}  // namespace vorbel::test
