// The debugger output of the host processes, which print while no debugger
// is attached: the system's shared buffer, read in a thread of its own while
// a TDebugOutput lives.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TDebugOutput {
 public:
  // Both events are auto-reset and start unsignaled. The mapping is 4096 bytes, and the reader
  // thread starts only when both events and the view exist.
  TDebugOutput()
      : bufferReady_(CreateEventA(nullptr, FALSE, FALSE, "DBWIN_BUFFER_READY")),
        dataReady_(CreateEventA(nullptr, FALSE, FALSE, "DBWIN_DATA_READY")),
        mapping_(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                    "DBWIN_BUFFER")),
        view_(mapping_ ? MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 4096) : nullptr) {
    if (bufferReady_ && dataReady_ && view_) thread_ = std::thread([this] { Read(); });
  }
  // Stops the reader and releases the handles, dropping the texts. After an earlier Stop the
  // thread is not joinable and the handles are null, so nothing is closed twice.
  ~TDebugOutput() { Stop(0); }
  TDebugOutput(const TDebugOutput&) = delete;
  TDebugOutput& operator=(const TDebugOutput&) = delete;

  // The texts `processId` printed.
  std::vector<std::string> Stop(DWORD processId) {
    // The reader checks the flag at least every 100 ms, the wait's timeout, so the join waits no
    // longer than about that.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (view_) UnmapViewOfFile(view_);
    view_ = nullptr;
    for (HANDLE handle : {mapping_, dataReady_, bufferReady_})
      if (handle) CloseHandle(handle);
    mapping_ = dataReady_ = bufferReady_ = nullptr;
    std::vector<std::string> texts;
    // printed_ is read only after the join, so the reader thread can no longer add to it here.
    for (const auto& [process, text] : printed_)
      if (process == processId) texts.push_back(text);
    return texts;
  }

 private:
  void Read() {
    const auto* buffer = static_cast<const char*>(view_);
    while (!stopping_) {
      // Tells a writer the buffer is free, then waits up to 100 ms for it to report new text.
      SetEvent(bufferReady_);
      if (WaitForSingleObject(dataReady_, 100) != WAIT_OBJECT_0) continue;
      DWORD process = 0;
      // The buffer begins with the writer's 4-byte process id. The text after it is read up to a
      // NUL, at most 4092 bytes, the rest of the 4096-byte view.
      std::memcpy(&process, buffer, sizeof process);
      std::string text(buffer + sizeof process, strnlen(buffer + sizeof process, 4096 - 4));
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      printed_.emplace_back(process, text);
    }
  }

  // These are set up in the order they are declared here, so mapping_ exists before view_ maps it
  // in the initializer list.
  HANDLE bufferReady_, dataReady_, mapping_;
  void* view_;
  std::atomic<bool> stopping_{false};
  std::vector<std::pair<DWORD, std::string>> printed_;
  std::thread thread_;
};
