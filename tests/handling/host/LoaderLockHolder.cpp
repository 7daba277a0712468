// A library whose entry never returns: the thread that loads it holds the
// loader lock for good. It signals the event named by VIPC_LOADER_HELD_EVENT
// first, so the host knows the lock is held.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char name[128] = {};
  GetEnvironmentVariableA("VIPC_LOADER_HELD_EVENT", name, sizeof name);
  if (HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, name)) SetEvent(held);
  Sleep(INFINITE);
  return TRUE;
}
