// The demo's leaking program: it carries the engine with leak detection on,
// leaks three documents at one place and two cache lines at another, and
// exits; the engine logs the leak report at its end into the file named by
// the first argument.
#include <cstring>
#include <string>

#include "core/ECoreModules.h"
#include "exceptionlog/EngineStartup.h"

class TDocument {
 public:
  explicit TDocument(std::string title) : title_(std::move(title)) {}
  virtual ~TDocument() = default;

 private:
  std::string title_;
  char contents_[100] = {};
};

namespace {

constinit TEngineContext engine;

// Kept here so the compiler does not drop the leaked blocks.
void* volatile lastLeak = nullptr;

[[gnu::noinline]] void OpenDocuments() {
  for (const char* title : {"a", "b", "c"}) lastLeak = new TDocument(title);
}

// Read at run time, so both lines come from the same place of the code.
volatile int cacheLines = 2;

[[gnu::noinline]] void FillCache() {
  for (int line = 0; line < cacheLines; ++line) {
    char* block = new char[64];
    std::memset(block, line, 64);
    lastLeak = block;
  }
}

}  // namespace

int main(int argc, char** argv) {
  StartEngineUnits(engine);
  if (argc > 1) CurrentZuderaDodOptions().SetLogFolder(argv[1]);
  OpenDocuments();
  FillCache();
  EndEngineUnits();
  return 0;
}
