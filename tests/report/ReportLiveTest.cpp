// The report of this process built from the live sources: the calling
// thread's own stack, its registers, the snapshot of the process, the
// collectors and the listing of its code.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <regex>

#include "callstack/EStackLive.h"
#include "snapshot/ESnapshotThreads.h"
#include "platform/memory/LiveMemory.h"
#include "report/EReportLive.h"
#include "report/EReportText.h"
#include "report/EReportValues.h"
#include "tests/support/EngineEnvironment.h"
#include "tests/support/LiveFault.h"

namespace {

// Formats as eight zero-padded uppercase hexadecimal digits, the form the report uses for
// addresses; the 16-byte buffer holds them and the terminator.
std::string Hex8(std::uintptr_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

TEST(ReportLive, ThisThread_ReportWithEverySectionAndItsOwnRows) {
  // CaptureLiveFault fills in the exception, register context and stack of the calling thread, and
  // the report is then built from those and the live sources.
  TLiveFaultCase live;
  CaptureLiveFault(live);
  TDovaroModuleOptions options;  // modules, processes, assembler and CPU on
  TLiveReportSources sources;
  const TBugReport report = BuildBugReport(live.Exception, sources.Sources(options, *live.Stack));
  const std::string& text = report.Text;
  // The text must open with the header line, a blank line and the Application section title.
  EXPECT_TRUE(text.starts_with("ZuderaDod 6.1.05 RC 6\r\n\r\nApplication:\r\n")) << text;
  for (const char* section :
       {"\r\nException:\r\n", "\r\nComputer:\r\n", "\r\nOperating System:\r\n",
        "\r\nCall Stack Information:\r\n", "\r\nModules Information:\r\n",
        "\r\nProcesses Information:\r\n", "\r\nAssembler Information:\r\n", "\r\nRegisters:\r\n"}) {
    EXPECT_NE(text.find(section), std::string::npos) << section;
  }
  // The faulting EIP, formatted as the report writes it, is looked for in item 2.2, the thread's
  // first stack row, the register block and the listing.
  const std::string eip = Hex8(live.Context.Eip);
  EXPECT_NE(text.find("2.2 Address       : " + eip + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("2.3 Module Name   : report_tests.exe"), std::string::npos);
  EXPECT_NE(text.find("2.6 Message       : Stream read error.\r\n"), std::string::npos);
  EXPECT_NE(text.find("2.7 ID            : " + report.BugId + "\r\n"), std::string::npos);
  // The identifier is four uppercase hex digits and must equal the value computed again from the
  // same exception, stack and sources.
  EXPECT_TRUE(std::regex_match(report.BugId, std::regex("[0-9A-F]{4}")));
  EXPECT_EQ(report.BugId, BugIdentifierOf(live.Exception, *live.Stack, sources.AddressModules(),
                                          sources.System()));
  // The faulting thread's block: its header and its first row at the address.
  EXPECT_NE(text.find("|*Exception Thread: ID=" + std::to_string(GetCurrentThreadId())),
            std::string::npos);
  EXPECT_NE(text.find("|" + eip + "|report_tests.exe"), std::string::npos);
  EXPECT_NE(text.find("EDX: " + Hex8(live.Context.Edx) + "   EIP: " + eip + "\r\n"),
            std::string::npos);
  EXPECT_NE(text.find(eip + "  "), std::string::npos) << "the listing shows the faulting line";
  EXPECT_NE(text.find("<-- EXCEPTION"), std::string::npos);
  EXPECT_NE(text.find("|report_tests.exe"), std::string::npos) << "the modules table";
  // With nothing inserted, the sending text equals the shown text, and the lead-in ends with a
  // blank line.
  EXPECT_EQ(report.SendingText, text);
  EXPECT_TRUE(report.LeadIn.ends_with("\r\n\r\n"));
}

TEST(ReportLive, ThreadFacts_MainThreadAndUnlistedThreads) {
  TLiveThreadFacts facts;
  // GoogleTest runs the tests on the program's main thread.
  EXPECT_TRUE(facts.IsMainThread(GetCurrentThreadId()));
  // Thread id 0 is never main, and an id the process is assumed not to have gives no priority and
  // an empty class name.
  EXPECT_FALSE(facts.IsMainThread(0));
  EXPECT_EQ(facts.Priority(0xFFFFFFF0u), std::nullopt);
  EXPECT_EQ(facts.ClassName(0xFFFFFFF0u), "");
}

TEST(ReportLive, AddressModules_TheModuleOfCodeAndNoneForFreeMemory) {
  TLiveAddressModules modules;
  // An address in this test program's code maps to the executable's module with its handle; one in
  // a system function maps to a module whose path contains kernel.
  const auto own = modules.ModuleAt(AddressOf(reinterpret_cast<void*>(&CaptureLiveFault)));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->Handle, AddressOf(GetModuleHandleA(nullptr)));
  EXPECT_TRUE(own->Path.ends_with("report_tests.exe")) << own->Path;
  const auto kernel = modules.ModuleAt(AddressOf(reinterpret_cast<void*>(&GetTickCount)));
  ASSERT_TRUE(kernel);
  EXPECT_NE(kernel->Path.find("kernel"), std::string::npos) << kernel->Path;
  // Reserved, inaccessible memory belongs to no module, nor does address 0; the reservation is
  // released afterwards.
  void* reserved = VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_NOACCESS);
  EXPECT_FALSE(modules.ModuleAt(AddressOf(reserved)));
  VirtualFree(reserved, 0, MEM_RELEASE);
  EXPECT_FALSE(modules.ModuleAt(0));
}
