// The engine's side of leak detection: the exceptions of block errors and of
// the leak report, the callbacks lent to the tracking allocator at the
// engine's activation, and the report stage that runs after the engine's
// shutdown (the engine is started again for it, with the options the
// program had at shutdown, and ended again afterwards).
#pragma once

#include <string>

#include "core/EngineContext.h"
#include "platform/runtime/Exception.h"

// The report of the blocks never freed.
class EMemoryLeak : public Exception {
 public:
  using Exception::Exception;
};
// A block whose bytes were written past its end.
class EMemoryOverrun : public EMemoryLeak {
 public:
  using EMemoryLeak::EMemoryLeak;
};
// A block freed a second time.
class EMultiFree : public EMemoryLeak {
 public:
  using EMemoryLeak::EMemoryLeak;
};

// At the engine's activation: when the module tracks its blocks, lends the
// allocator the engine's callbacks (`context` is the module's engine
// context, kept for the report stage).
void ConnectLeakDetection(TEngineContext& context) noexcept;
// At the engine's shutdown: the options in effect are saved for the report
// stage, when the module tracks its blocks.
void SaveOptionsForLeakReport() noexcept;
// Makes the report stage's state now (see PrepareEngineStatics).
void PrepareLeakReportStage() noexcept;

// The file of those options: the temporary folder, the process id and the
// module handle as 8 hexadecimal digits each, ".bin".
std::string SavedLeakOptionsFile();
