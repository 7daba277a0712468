// A windowed host of the engine module for the delivery tests:
//   deliveryrun_host.exe <engine module> fault|overflow|thread-fault|handover
// It loads the engine module, opens its main window, loads its own module
// deliveryrun_faults.dll from the engine module's folder and then writes through a pointer to
// nowhere in it (fault; thread-fault: from a second thread), exhausts the stack in it (overflow),
// each ending the process with the fault's code, or hands an exception of it to the engine
// (handover: the process ends with 0 once any delivery is over; handover-unload: the engine module
// is unloaded while its background sender delivers, and the process ends once it is gone).
// VIPC_HOST_IDLE_THREADS=N starts N waiting threads first.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "tools/fault_host/HostWindow.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  HMODULE engine = LoadLibraryA(argv[1]);
  // The faulting module lies beside the engine module.
  std::string faultsPath = argv[1];
  faultsPath = faultsPath.substr(0, faultsPath.find_last_of("\\/") + 1) + "deliveryrun_faults.dll";
  HMODULE faults = LoadLibraryA(faultsPath.c_str());
  if (!engine || !faults) return 3;
  OpenHostWindow("DeliveryTestHost", "Delivery test host");
  char idle[16] = {};
  GetEnvironmentVariableA("VIPC_HOST_IDLE_THREADS", idle, sizeof idle);
  auto startIdle = reinterpret_cast<void (*)(int)>(
      reinterpret_cast<void*>(GetProcAddress(faults, "DeliveryFaultsIdleThreads")));
  if (idle[0] && startIdle) startIdle(std::atoi(idle));
  const std::string scenario = argv[2];
  const std::pair<const char*, const char*> faultModes[] = {
      {"fault", "DeliveryFaultsWrite"},
      {"overflow", "DeliveryFaultsOverflow"},
      {"thread-fault", "DeliveryFaultsWriteInThread"}};
  for (const auto& [mode, routine] : faultModes) {
    if (scenario != mode) continue;
    auto fault =
        reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(faults, routine)));
    if (fault) fault();
    return 4;
  }
  const char* handOverRoutine =
      scenario == "handover-unload" ? "DeliveryFaultsHandOverAndUnload" : "DeliveryFaultsHandOver";
  auto handOver = reinterpret_cast<int (*)(HMODULE)>(
      reinterpret_cast<void*>(GetProcAddress(faults, handOverRoutine)));
  return handOver ? handOver(engine) : 4;
}
