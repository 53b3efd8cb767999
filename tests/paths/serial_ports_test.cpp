// The serial devices listed for a user: only ttys with a driver behind them
// and a device node, UART ports only with a chip, USB adapters first in
// number order, each with its by-id name.
#include "paths/serial_ports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace paths {
namespace {

using fdtest::TempDir;

TEST(SerialPorts, DevicesWithADriverAndTheirByIdNames) {
  TempDir root;
  const std::string sys = root / "sys", dev = root / "dev";
  for (const std::string& d : {sys, dev, dev + "/serial", dev + "/serial/by-id"}) {
    ::mkdir(d.c_str(), 0755);
  }
  struct Tty {
    const char* name;
    bool device;       // has a device (a driver) in sys
    const char* type;  // UART type, null: not a UART port
    bool node;         // has a node in dev
  };
  const Tty ttys[] = {
      {"ttyS0", true, "4", true},        {"ttyS1", true, "0", true},  // no chip found
      {"ttyUSB10", true, nullptr, true}, {"ttyUSB2", true, nullptr, true},
      {"ttyACM0", true, nullptr, true},  {"tty1", false, nullptr, true},  // a console
      {"ttyUSB3", true, nullptr, false},                                  // no node
  };
  for (const Tty& t : ttys) {
    const std::string dir = sys + "/" + t.name;
    ::mkdir(dir.c_str(), 0755);
    if (t.device) ::mkdir((dir + "/device").c_str(), 0755);
    if (t.type) std::ofstream(dir + "/type") << t.type << "\n";
    if (t.node) std::ofstream(dev + "/" + t.name);
  }
  ASSERT_EQ(
      ::symlink("../../ttyUSB10", (dev + "/serial/by-id/usb-Maker_Adapter_A1-if00-port0").c_str()),
      0);

  EXPECT_EQ(ports_text(serial_ports(sys, dev)),
            dev + "/ttyUSB2\n" +                                                                 //
                dev + "/ttyUSB10  " + dev + "/serial/by-id/usb-Maker_Adapter_A1-if00-port0\n" +  //
                dev + "/ttyACM0\n" +                                                             //
                dev + "/ttyS0\n");
  EXPECT_TRUE(serial_ports(root / "none", dev).empty());
}

}  // namespace
}  // namespace paths
