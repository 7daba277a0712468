// A library built without debug information, so its routine is named by
// its export table only, without lines: it allocates through the leak
// host's own operator new[] (an export of the host), so the block is the
// host's, tracked, and the nearest place of its stack has no line.
#include <windows.h>

#include <cstddef>

namespace {

using TNewArray = void* (*)(std::size_t);

void* volatile kept = nullptr;

}  // namespace

extern "C" __declspec(dllexport) void LeakWithoutLines() {
  static const auto hostNew = reinterpret_cast<TNewArray>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), "_Znaj")));
  if (hostNew) kept = hostNew(56);
}
