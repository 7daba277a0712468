// The web delivery's speed on loopback: 5 MB uploaded by HTTP, HTTPS and
// FTP, small GETs per second, and the tracker update form filled from a
// 300 KB page. The peers come from bench/web_bench_peers.py (it starts them
// and runs this program), or from VIPC_HTTP_PORT, VIPC_HTTPS_PORT and
// VIPC_FTP_PORT set by hand.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchMachine.h"
#include "delivery/web/EWebTools.h"
#include "tests/support/TempFolder.h"

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start) {
  return std::chrono::duration<double>(TClock::now() - start).count();
}

// An unset variable, and text strtoul cannot read, both give 0. Main treats 0 as "no peer".
unsigned Port(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : 0;
}

// Every peer is on loopback. The timeout is in milliseconds, so 60000 is one minute.
TUploadTarget Target(unsigned port, const char* path) {
  TUploadTarget target;
  target.Host = "127.0.0.1";
  target.Port = port;
  target.Path = path;
  target.TimeoutMs = 60000;
  return target;
}

// A nonzero code is a failure. The rate is in decimal megabytes: 5,000,000 bytes in 0.5 s prints
// 10.00 MB/s.
void PrintUpload(const char* name, const TUploadResult& result, double seconds, std::size_t bytes) {
  if (result.Code != 0)
    std::printf("%-34s failed: %ld %s\n", name, result.Code, result.ErrorText.c_str());
  else
    std::printf("%-34s %8.2f MB/s (%.2f s)\n", name, bytes / 1e6 / seconds, seconds);
}

}  // namespace

int main() {
  PrintExecutionLine();
  const unsigned http = Port("VIPC_HTTP_PORT");
  const unsigned https = Port("VIPC_HTTPS_PORT");
  const unsigned ftp = Port("VIPC_FTP_PORT");
  // Only the HTTP peer is required. The HTTPS and FTP uploads are skipped when their ports are 0.
  if (!http) {
    std::printf("no peers: run bench/web_bench_peers.py <wine-run.sh> <web_bench.exe>\n");
    return 1;
  }
  TempFolder folder;
  const std::size_t size = 5 * 1000 * 1000;
  std::string bytes(size, '\0');
  // Each byte is (i * 131) >> 3 truncated to a char, so the content varies. For example, i = 1
  // gives 16.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) >> 3);
  WriteFileBytes(folder.Path() + "report.zip", bytes);
  // Each entry pairs the local path with the name the file is sent under.
  const std::vector<TDeliveryFile> files = {{folder.Path() + "report.zip", "report.zip"}};

  auto start = TClock::now();
  TUploadResult result = UploadFilesHttp(Target(http, "bench/upload"), files, {}, {});
  PrintUpload("upload 5 MB by HTTP", result, SecondsSince(start), size);
  if (https) {
    TUploadTarget target = Target(https, "bench/upload");
    target.Https = true;
    start = TClock::now();
    result = UploadFilesHttp(target, files, {}, {});
    PrintUpload("upload 5 MB by HTTPS", result, SecondsSince(start), size);
  }
  if (ftp) {
    TUploadTarget target = Target(ftp, "");
    target.User = "ann";
    target.Password = "secret";
    // The stamp is the system clock's tick count since the epoch, so it differs on each run.
    target.TimeStamp = std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
    start = TClock::now();
    result = UploadFilesFtp(target, files, {});
    PrintUpload("upload 5 MB by FTP", result, SecondsSince(start), size);
  }

  auto connection = OpenHttpConnection<THTTPConnectionBase>(
      "http://127.0.0.1:" + std::to_string(http) + "/bench/", "");
  const int gets = 200;
  start = TClock::now();
  int good = 0;
  for (int i = 0; i < gets; ++i) {
    // SetRequest starts each request before its field is added, so each GET carries its own value
    // of i.
    connection->SetRequest("small", hmGet);
    connection->AddField("i", std::to_string(i));
    // The && stops a failed request before its status is read. The bool adds 1 only for a 200
    // answer.
    good += connection->ExecuteRequest(false) && connection->Response().StatusCode == 200;
  }
  const double getSeconds = SecondsSince(start);
  // The rate divides by all 200 requests, including those that were not answered.
  std::printf("%-34s %8.1f per second (%d of %d answered)\n", "small GETs on one connection",
              gets / getSeconds, good, gets);

  // The 300,000-byte page is fetched once, and every fill below reads this one response.
  connection->SetRequest("mantis?size=300000", hmGet);
  if (!connection->ExecuteRequest(false)) {
    std::printf("tracker page failed: %s\n", connection->Response().ErrorText.c_str());
    return 1;
  }
  const int fills = 20;
  start = TClock::now();
  // No SetRequest runs between rounds, so the fields pile up over the 20 rounds.
  for (int i = 0; i < fills; ++i) {
    connection->AddInputField("bug_id");
    connection->AddTextAreaField("description");
    connection->AddSelectedField("handler_id");
    connection->AddOptionField("priority", "high");
    connection->AddInputField("quoted");
    connection->BumpSummaryCounter("summary");
  }
  std::printf("%-34s %8.2f ms per form (page of %zu bytes, %zu fields)\n",
              "update form filled from the page", SecondsSince(start) * 1000 / fills,
              connection->Response().RawBody.size(), connection->Fields().size() / fills);
  return 0;
}
