// The collector of the network adapters: IP Helper, loaded for the purpose.
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <vector>

#include "report/ESysInfoWin32.h"

namespace {

using TAdaptersInfo = decltype(&GetAdaptersInfo);
using TPerAdapterInfo = decltype(&GetPerAdapterInfo);

// The adapter's name servers: asked for only when the size query says the
// buffer is too small.
void ReadDnsServers(TPerAdapterInfo perAdapter, ULONG index, TAdapterFacts& facts) {
  ULONG size = 0;
  // Any answer other than ERROR_BUFFER_OVERFLOW to the size query leaves facts.Dns and the server
  // list untouched.
  if (perAdapter(index, nullptr, &size) != ERROR_BUFFER_OVERFLOW) return;
  std::vector<BYTE> buffer(size);
  auto* info = reinterpret_cast<IP_PER_ADAPTER_INFO*>(buffer.data());
  // The size check comes before the buffer is used as the structure. A failure here is recorded as
  // dnsFailed.
  if (size < sizeof(IP_PER_ADAPTER_INFO) || perAdapter(index, info, &size) != NO_ERROR) {
    facts.Dns = TAdapterFacts::dnsFailed;
    return;
  }
  facts.Dns = TAdapterFacts::dnsRead;
  // At most two servers are kept, in list order, which is enough for the Dns1 and Dns2 items.
  for (const IP_ADDR_STRING* server = &info->DnsServerList; server && facts.DnsServers.size() < 2;
       server = server->Next) {
    facts.DnsServers.emplace_back(server->IpAddress.String);
  }
}

}  // namespace

std::vector<TAdapterFacts> AdapterFacts(const TSystemFunctionLookup& lookup) {
  // The library is held for the whole call, so the two looked-up function pointers stay valid
  // while they are used.
  const TLibraryUse ipHelper(kIpHelperLibrary);
  const auto adaptersInfo = LookUp<TAdaptersInfo>(lookup, kIpHelperLibrary, "GetAdaptersInfo");
  const auto perAdapter = LookUp<TPerAdapterInfo>(lookup, kIpHelperLibrary, "GetPerAdapterInfo");
  std::vector<TAdapterFacts> adapters;
  if (!adaptersInfo || !perAdapter) return adapters;
  ULONG size = 0;
  // No adapters, or any error, gives another answer to the size query, and the list stays empty.
  if (adaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW) return adapters;
  std::vector<BYTE> buffer(size);
  auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  if (size < sizeof(IP_ADAPTER_INFO) || adaptersInfo(list, &size) != NO_ERROR) return adapters;
  // The adapters form a linked list in the buffer; only the first address, mask and gateway of
  // each are taken.
  for (const IP_ADAPTER_INFO* adapter = list; adapter; adapter = adapter->Next) {
    TAdapterFacts facts;
    facts.Address = adapter->IpAddressList.IpAddress.String;
    facts.Mask = adapter->IpAddressList.IpMask.String;
    facts.Gateway = adapter->GatewayList.IpAddress.String;
    // Only the value 1 counts as DHCP enabled.
    facts.Dhcp = adapter->DhcpEnabled == 1;
    ReadDnsServers(perAdapter, adapter->Index, facts);
    adapters.push_back(std::move(facts));
  }
  return adapters;
}
