// Ports: the machine's list of ports (EnumPortsW, and AddPort for installers and tests) and the
// output a job on a printer's port goes to. The rules and the registry layout are in spooler.h.
#include "spooler/ports.h"

#include <vector>

#include "kernel/machine.h"
#include "spooler/buffer.h"
#include "spooler/printer_handle.h"
#include "spooler/spooler.h"
#include "spooler/store.h"

namespace platform::spooler {

namespace {

constexpr char16_t kLocalPortsKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports";
constexpr char16_t kMonitorsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";
constexpr char16_t kDescriptionValue[] = u"Description";
constexpr char16_t kOutputFileValue[] = u"Output File";
constexpr char16_t kFilePort[] = u"FILE:";
constexpr char16_t kNulPort[] = u"NUL:";

// Windows keeps port names to the length of a registry value name; ours are far shorter.
constexpr size_t kMaxPortName = 255;

struct Port {
  std::u16string name;
  std::u16string monitor;
  std::u16string description;
  std::u16string outputFile;
};

bool IsBuiltIn(std::u16string_view name) { return EqualsNoCase(name, kFilePort) || EqualsNoCase(name, kNulPort); }

// A drive, a colon and a backslash: the port is the file it names.
bool IsPathName(std::u16string_view name) {
  return name.size() >= 3 && ((name[0] >= u'A' && name[0] <= u'Z') || (name[0] >= u'a' && name[0] <= u'z')) &&
         name[1] == u':' && (name[2] == u'\\' || name[2] == u'/');
}

std::u16string MonitorPortsKey(std::u16string_view monitor) {
  std::u16string key = kMonitorsKey;
  key += u'\\';
  key += monitor;
  key += u"\\Ports";
  return key;
}

// The names of the subkeys of `key`.
std::vector<std::u16string> Subkeys(HKEY key) {
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD cch = 256;
    if (RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, cch);
  }
  return names;
}

// Every port of the machine: the two built-in ones, the Local Port monitor's list, then the ports
// of the other monitors, each name once.
std::vector<Port> ListPorts() {
  std::vector<Port> ports = {{kFilePort, kLocalPortMonitor, kLocalPortMonitor, {}},
                             {kNulPort, kLocalPortMonitor, kLocalPortMonitor, {}}};
  auto known = [&](std::u16string_view name) {
    for (const auto& p : ports)
      if (EqualsNoCase(p.name, name)) return true;
    return false;
  };

  Key local;
  if (local.Open(HKEY_LOCAL_MACHINE, kLocalPortsKey) == ERROR_SUCCESS) {
    DWORD maxName = 0, maxData = 0;
    if (RegQueryInfoKeyW(local.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                         &maxData, nullptr, nullptr) == ERROR_SUCCESS) {
      std::vector<WCHAR> name(maxName + 1);
      for (DWORD i = 0;; ++i) {
        DWORD cch = static_cast<DWORD>(name.size());
        if (RegEnumValueW(local.get(), i, name.data(), &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        std::u16string port(name.data(), cch);
        if (port.empty() || known(port)) continue;
        Port p{port, kLocalPortMonitor, kLocalPortMonitor, {}};
        local.String(port.c_str(), &p.outputFile);
        ports.push_back(std::move(p));
      }
    }
  }

  Key monitors;
  if (monitors.Open(HKEY_LOCAL_MACHINE, kMonitorsKey) == ERROR_SUCCESS) {
    for (const auto& monitor : Subkeys(monitors.get())) {
      if (EqualsNoCase(monitor, kLocalPortMonitor)) continue;  // its ports are the list above
      Key list;
      if (list.Open(HKEY_LOCAL_MACHINE, MonitorPortsKey(monitor)) != ERROR_SUCCESS) continue;
      for (const auto& name : Subkeys(list.get())) {
        if (known(name)) continue;
        Key key;
        if (key.Open(list.get(), name) != ERROR_SUCCESS) continue;
        Port p{name, monitor, monitor, {}};
        std::u16string description;
        if (key.String(kDescriptionValue, &description) && !description.empty()) p.description = description;
        key.String(kOutputFileValue, &p.outputFile);
        ports.push_back(std::move(p));
      }
    }
  }
  return ports;
}

bool FindPort(std::u16string_view name, Port* out) {
  for (auto& p : ListPorts()) {
    if (EqualsNoCase(p.name, name)) {
      *out = std::move(p);
      return true;
    }
  }
  return false;
}

bool ValidPortName(std::u16string_view name, bool keyName) {
  if (name.empty() || name.size() > kMaxPortName) return false;
  for (char16_t c : name) {
    // A comma separates the ports of a pooled printer; a key name holds no backslash.
    if (c < 0x20 || c == u',' || (keyName && c == u'\\')) return false;
  }
  return true;
}

void LayOut(Packer& p, DWORD level, size_t index, const Port& port) {
  if (level == 1) {
    PORT_INFO_1W i{};
    i.pName = p.String(port.name);
    p.Record(index, i);
    return;
  }
  PORT_INFO_2W i{};
  i.pPortName = p.String(port.name);
  i.pMonitorName = p.String(port.monitor);
  i.pDescription = p.String(port.description);
  i.fPortType = PORT_TYPE_WRITE;
  i.Reserved = 0;
  p.Record(index, i);
}

}  // namespace

DWORD JobTarget(std::u16string_view port, LPCWSTR outputFile, PortTarget* target) {
  *target = PortTarget();
  if (outputFile && *outputFile) {
    target->kind = PortTarget::Kind::kFile;
    target->path = outputFile;
    return ERROR_SUCCESS;
  }
  // A pooled printer names several ports; the first one takes the jobs.
  size_t comma = port.find(u',');
  if (comma != std::u16string_view::npos) port = port.substr(0, comma);
  while (!port.empty() && port.front() == u' ') port.remove_prefix(1);
  while (!port.empty() && port.back() == u' ') port.remove_suffix(1);

  // Windows would ask the user for a file name here; nobody can answer on this machine.
  if (EqualsNoCase(port, kFilePort)) return ERROR_CANCELLED;
  if (EqualsNoCase(port, kNulPort)) return ERROR_SUCCESS;
  if (IsPathName(port)) {
    target->kind = PortTarget::Kind::kFile;
    target->path = std::u16string(port);
    return ERROR_SUCCESS;
  }
  Port known;
  if (!FindPort(port, &known)) return ERROR_UNKNOWN_PORT;
  if (known.outputFile.empty()) return ERROR_NOT_SUPPORTED;
  target->kind = PortTarget::Kind::kFile;
  target->path = known.outputFile;
  return ERROR_SUCCESS;
}

DWORD AddPort(const PortInstall& port) {
  const bool local = EqualsNoCase(port.monitor, kLocalPortMonitor);
  if (!ValidPortName(port.name, !local)) return ERROR_INVALID_NAME;
  if (!local && !ValidPortName(port.monitor, true)) return ERROR_INVALID_NAME;
  SpoolerLock lock(true);
  Port existing;
  if (FindPort(port.name, &existing)) return ERROR_ALREADY_EXISTS;
  Key key;
  LONG rc;
  if (local) {
    if ((rc = key.Create(HKEY_LOCAL_MACHINE, kLocalPortsKey)) != ERROR_SUCCESS) return rc;
    return key.SetString(port.name.c_str(), port.outputFile);
  }
  if ((rc = key.Create(HKEY_LOCAL_MACHINE, MonitorPortsKey(port.monitor) + u"\\" + port.name)) != ERROR_SUCCESS) return rc;
  if (!port.description.empty() && (rc = key.SetString(kDescriptionValue, port.description)) != ERROR_SUCCESS) return rc;
  return key.SetString(kOutputFileValue, port.outputFile);
}

DWORD RemovePort(std::u16string_view name) {
  if (IsBuiltIn(name)) return ERROR_UNKNOWN_PORT;
  SpoolerLock lock(true);
  Port port;
  if (!FindPort(name, &port)) return ERROR_UNKNOWN_PORT;
  if (EqualsNoCase(port.monitor, kLocalPortMonitor)) {
    Key key;
    LONG rc = key.Open(HKEY_LOCAL_MACHINE, kLocalPortsKey, KEY_ALL_ACCESS);
    if (rc != ERROR_SUCCESS) return rc;
    return RegDeleteValueW(key.get(), port.name.c_str());
  }
  return DeleteKeyTree(HKEY_LOCAL_MACHINE, MonitorPortsKey(port.monitor) + u"\\" + port.name);
}

}  // namespace platform::spooler

using namespace platform;
using namespace platform::spooler;

extern "C" BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  if (pName && *pName) return Fail(ERROR_INVALID_NAME);
  if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
  std::vector<Port> ports;
  {
    SpoolerLock lock(false);
    ports = ListPorts();
  }
  size_t fixed = (Level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W)) * ports.size();
  BOOL ok = PackInto(pPort, cbBuf, pcbNeeded, fixed, [&](Packer& p) {
    for (size_t i = 0; i < ports.size(); ++i) LayOut(p, Level, i, ports[i]);
  });
  if (!ok) return FALSE;
  *pcReturned = static_cast<DWORD>(ports.size());
  return TRUE;
}
