/*
 * Joins two directory trees into one port list: tty names that pass a driver check in sysfs are
 * kept where a node of the same name exists under the device directory, sorted, and turned into
 * paths. A second pass over the by-id links then fills in the longer names. When an open fails,
 * the errno picks the advice: a missing device brings that same list, a denied one has the node's
 * group compared with the user's database entry and with the groups this process holds.
 */
#include "paths/serial_ports.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <tuple>

namespace paths {
namespace {

namespace fs = std::filesystem;

// USB adapters before the ports on the board: the likelier cable.
int kind_rank(std::string_view name) {
  constexpr std::string_view kOrder[] = {"ttyUSB", "ttyACM", "ttyS"};
  // The bound 3 and the fallback rank 3 both follow from the length of kOrder; a further prefix
  // must change both.
  for (int i = 0; i < 3; ++i) {
    const std::string_view p = kOrder[i];
    // A digit must follow the prefix: ttyS0 gets rank 2, but ttySAC0 matches nothing and sorts
    // last with 3.
    if (name.substr(0, p.size()) == p && name.size() > p.size() &&
        std::isdigit(static_cast<unsigned char>(name[p.size()]))) {
      return i;
    }
  }
  return 3;
}

// ttyUSB10 after ttyUSB9.
auto sort_key(const std::string& name) {
  const std::size_t digits = name.find_first_of("0123456789");
  const std::string stem = name.substr(0, digits);
  const unsigned long number =
      digits == std::string::npos ? 0 : std::strtoul(name.c_str() + digits, nullptr, 10);
  // Numbers compare by value: (0, ttyUSB, 9) comes before (0, ttyUSB, 10), which plain text order
  // would reverse. The full name settles ties such as ttyS1 and ttyS01.
  return std::make_tuple(kind_rank(name), stem, number, name);
}

bool has_driver(const fs::path& tty) {
  std::error_code ec;
  if (!fs::exists(tty / "device", ec)) return false;
  std::ifstream type(tty / "type");
  int value = 0;
  // Without a readable number in the type file the extraction fails, and the device link alone
  // counts as proof of a driver.
  if (type >> value) return value != 0;  // a UART port: 0 means no chip found
  return true;
}

bool user_listed(const group& g, const char* user) {
  if (!user) return false;
  for (char* const* m = g.gr_mem; m && *m; ++m) {
    if (std::string_view(*m) == user) return true;
  }
  return false;
}

// The advice for a device of `group` that the user may not open; `member`:
// the group database lists the user, `in_session`: this process has the
// group already.
std::string permission_advice(const std::string& group, bool member, bool in_session) {
  if (in_session) return "; group " + group + " may not read and write it either";
  if (member) return "; you are in group " + group + ", but not yet in this login: log in again";
  return "; it belongs to group " + group + ": add yourself to group " + group +
         " and log in again (sudo usermod -aG " + group + " $USER)";
}

}  // namespace

std::vector<SerialPort> serial_ports(const std::string& sys, const std::string& dev) {
  std::error_code ec;
  std::vector<std::string> names;
  // A directory that cannot be opened sets ec and gives an end iterator, so the result is an empty
  // list, not an exception.
  for (const auto& entry : fs::directory_iterator(sys, ec)) {
    const std::string name = entry.path().filename().string();
    if (has_driver(entry.path()) && fs::exists(fs::path(dev) / name, ec)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return sort_key(a) < sort_key(b); });

  std::vector<SerialPort> ports;
  for (const std::string& name : names) ports.push_back({(fs::path(dev) / name).string(), {}});
  const fs::path by_id = fs::path(dev) / "serial" / "by-id";
  for (const auto& entry : fs::directory_iterator(by_id, ec)) {
    const fs::path target = fs::read_symlink(entry.path(), ec);
    if (ec) continue;
    const std::string name = target.filename().string();
    for (SerialPort& p : ports) {
      // Only the last part of the link's target is compared, so a relative ../../ttyUSB0 matches
      // too. The first link found for a port is kept.
      if (fs::path(p.path).filename() == name && p.by_id.empty()) p.by_id = entry.path().string();
    }
  }
  return ports;
}

std::string ports_text(const std::vector<SerialPort>& ports) {
  std::string text;
  for (const SerialPort& p : ports) {
    text += p.path;
    if (!p.by_id.empty()) text += "  " + p.by_id;
    text += '\n';
  }
  return text;
}

std::string open_advice(const std::string& path, int err) {
  if (err == ENOENT || err == ENXIO || err == ENODEV) {
    const std::vector<SerialPort> ports = serial_ports();
    if (ports.empty()) return "\nThere is no serial device on this machine.";
    std::string text = "\nSerial devices on this machine:";
    for (const SerialPort& p : ports)
      text += "\n  " + p.path + (p.by_id.empty() ? "" : "  " + p.by_id);
    return text;
  }
  if (err != EACCES) return {};
  struct stat st {};
  // stat follows links, so a by-id path is judged by the group of the node behind it.
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return {};
  if (st.st_gid == 0) return {};  // root's alone: no group to join
  const passwd* pw = ::getpwuid(::getuid());
  const std::string user = pw ? pw->pw_name : "";
  // The group database usually doesn't list a user under their primary group, so that is compared
  // separately from gr_mem.
  const bool primary = pw && pw->pw_gid == st.st_gid;
  const group* g = ::getgrgid(st.st_gid);
  if (!g) return {};
  const std::string name = g->gr_name;
  const bool member = primary || (!user.empty() && user_listed(*g, user.c_str()));
  // The first call, with size 0, only asks for the count; a failure (-1) is clamped to 0 before it
  // becomes a size.
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(static_cast<std::size_t>(std::max(n, 0)));
  // POSIX leaves open whether getgroups includes the effective group, hence the separate test.
  const bool in_session = ::getegid() == st.st_gid ||
                          std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
  return permission_advice(name, member, in_session);
}

}  // namespace paths
