// A project of ten checks of every kind, all true of the pymodbus slave of tests/peers as it
// starts (device 1, holding register n holds 1000h + n for n below 100, exception 02 beyond), for
// the command line's run and the window's alike.
#pragma once

#include <cstdint>
#include <string>

namespace vorbel::test {

// 3:0 holds 1000h = 4096.
inline std::string TenChecksProject(std::uint16_t port) {
  return "[link]\naddress = 127.0.0.1:" + std::to_string(port) + R"(
device = 1
timeout = 300
attempts = 2

[tab Status]
function = 3
start = 0
count = 10

[register 3:0]
name = Temperature
unit = °C
scale = 0.1

[register 3:1]
name = Mode
enum = 4097=Auto; 2=Manual

[register 3:2-3]
name = Counter
type = u32-abcd

[check temperature exact]
read = 3:0
expect = 409.6

[check temperature range]
read = 3:0
expect = 400..420

[check mode auto]
read = 3:1
expect = Auto

[check status bits]
read = 3:4
expect = mask 0xF000 0x1000

[check counter]
read = 3:2
expect = 268570627

[check limit]
read = 3:5
expect = 4101

[check write set point]
write = 3:6 1234

[check write coil]
write = 1:3 1

[check beyond the registers]
read = 3:200
exception = 2

[check answers in time]
request = 03 00 09 00 01
within = 2000
)";
}

}  // namespace vorbel::test
