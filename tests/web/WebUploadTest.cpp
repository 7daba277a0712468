// The plain uploads against the loopback peers: the multipart POST with its
// extra fields and files, its failures, and the FTP stores, which never
// replace a remote file.
#include <gtest/gtest.h>

#include "delivery/web/EWebTools.h"
#include "tests/support/TempFolder.h"
#include "tests/web/WebPeer.h"

namespace {

// The default port is evaluated at each call, so VIPC_HTTP_PORT is read only when a test gives no
// port of its own. Every target gets a 10-second timeout.
TUploadTarget HttpTarget(const char* path, unsigned port = PeerPort("VIPC_HTTP_PORT")) {
  TUploadTarget target;
  target.Host = "127.0.0.1";
  target.Port = port;
  target.Path = path;
  target.TimeoutMs = 10000;
  return target;
}

// FTP targets always store into the remote folder "drop". The defaults log in as ann/secret; the
// wrong-login test passes its own password.
TUploadTarget FtpTarget(const char* user = "ann", const char* password = "secret") {
  TUploadTarget target;
  target.Host = "127.0.0.1";
  target.Port = PeerPort("VIPC_FTP_PORT");
  target.Path = "drop";
  target.User = user;
  target.Password = password;
  target.TimeoutMs = 10000;
  return target;
}

// Deterministic content: byte i is (i*31 + seed) mod 256. Seed 1 gives 1, 32, 63, and so on, so
// files with different seeds differ, and a truncated or reordered upload shows in the byte
// comparison.
std::string Bytes(int count, int seed) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += static_cast<char>((i * 31 + seed) & 0xFF);
  return bytes;
}

// Reads the stored file straight from the FTP peer's root on disk, under its drop folder, so the
// check does not depend on the upload code.
std::string FtpFile(const std::string& name) {
  return ReadFileBytes(PeerPath("VIPC_FTP_ROOT") + "\\drop\\" + name);
}

}  // namespace

TEST(WebUploadHttp, ThreeFilesTheSecondMissing) {
  REQUIRE_PEER("VIPC_HTTP_PORT");
  TempFolder folder;
  WriteFileBytes(folder.Path() + "a.bin", Bytes(3000, 1));
  WriteFileBytes(folder.Path() + "c.bin", Bytes(10, 2));
  // b.bin is never written, so the second entry names a missing file. The third display name holds
  // double quotes.
  const std::vector<TDeliveryFile> files = {{folder.Path() + "a.bin", "BugReport.txt"},
                                            {folder.Path() + "b.bin", "Missing.png"},
                                            {folder.Path() + "c.bin", "Screen \"1\".png"}};
  std::vector<TUploadStep> steps;
  std::uint64_t lastDone = 0, lastTotal = 0;
  const TUploadResult result =
      UploadFilesHttp(HttpTarget("upload"), files, {"user=ann b", "note=line\r\nbreak"},
                      [&](TUploadStep step, std::uint64_t total, std::uint64_t done) {
                        // Records a step only when it differs from the last one. Repeated progress
                        // calls within one step collapse into a single entry, so the expected list
                        // is the order of distinct steps.
                        if (steps.empty() || steps.back() != step) steps.push_back(step);
                        lastTotal = total;
                        lastDone = done;
                      });
  EXPECT_EQ(result.Code, 0) << result.ErrorText;
  EXPECT_EQ(steps, (std::vector<TUploadStep>{usConnecting, usConnected, usWritten}));
  // The last progress call must report the whole body as done.
  EXPECT_EQ(lastDone, lastTotal);
  const auto journal = PeerJournal("http");
  ASSERT_FALSE(journal.empty());
  const TPeerEcho echo = ParsePeerEcho(journal.back());
  EXPECT_EQ(echo.Method, "POST");
  EXPECT_EQ(echo.Path, "/upload");
  // Each "name=value" string becomes one form field. The values keep their space and the CR LF
  // pair unchanged.
  EXPECT_EQ(echo.Fields, (std::vector<std::pair<std::string, std::string>>{
                             {"user", "ann b"}, {"note", "line\r\nbreak"}}));
  // Only two file parts arrive: the missing b.bin is left out, and the upload still succeeds with
  // Code 0.
  ASSERT_EQ(echo.Files.size(), 2u);
  // Part names carry the file's index in the input list, so the parts are numbered 0 and 2,
  // leaving a gap where the missing file was.
  EXPECT_EQ(echo.Files[0].Name, "el_upload_file_0");
  EXPECT_EQ(echo.Files[0].FileName, "BugReport.txt");
  EXPECT_EQ(echo.Files[0].Bytes, Bytes(3000, 1));
  EXPECT_EQ(echo.Files[1].Name, "el_upload_file_2");
  // The double quotes of the display name arrive percent-encoded as %22 in the part's file name.
  EXPECT_EQ(echo.Files[1].FileName, "Screen %221%22.png");
  EXPECT_EQ(echo.Files[1].Bytes, Bytes(10, 2));
}

TEST(WebUploadHttp, OutcomesOfStatusCodesAndFailures) {
  REQUIRE_PEER("VIPC_CLOSED_PORT");
  TempFolder folder;
  WriteFileBytes(folder.Path() + "a.bin", "x");
  const std::vector<TDeliveryFile> files = {{folder.Path() + "a.bin", "a.bin"}};
  TUploadTarget noHost = HttpTarget("upload");
  // A host of a single space counts as no host at all. It is expected to fail with 12005 and the
  // upload code's own message.
  noHost.Host = " ";
  struct TRow {
    const char* scenario;
    TUploadTarget target;
    long code;
    const char* text;
  };
  // Any 2xx gives Code 0 with an empty text. A 500 gives the status code and the peer's status
  // text. A closed port gives 12029 and its system message.
  const TRow rows[] = {
      {"any 2xx succeeds", HttpTarget("status?code=201&text=Created"), 0, ""},
      {"500 with its status text", HttpTarget("status?code=500"), 500, "Upload Broken"},
      {"nobody listens", HttpTarget("upload", PeerPort("VIPC_CLOSED_PORT")), 12029,
       "The attempt to connect to the server failed."},
      {"no host", noHost, 12005, "The upload address names no host."},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.scenario);
    // No extra fields and an empty progress callback; UploadFilesHttp must cope with both.
    const TUploadResult result = UploadFilesHttp(row.target, files, {}, {});
    EXPECT_EQ(result.Code, row.code) << result.ErrorText;
    EXPECT_EQ(result.ErrorText, row.text);
  }
}

TEST(WebUploadHttp, ThroughTheProxyWithItsLogin) {
  REQUIRE_PEER("VIPC_PROXY_PORT");
  TempFolder folder;
  WriteFileBytes(folder.Path() + "a.bin", "proxied bytes");
  TUploadTarget target = HttpTarget("upload?via=proxy", PeerPort("VIPC_HTTP2_PORT"));
  target.ProxyServer = "127.0.0.1";
  target.ProxyPort = PeerPort("VIPC_PROXY_PORT");
  target.ProxyUser = "proxyuser";
  target.ProxyPassword = "proxypw";
  const TUploadResult result =
      UploadFilesHttp(target, {{folder.Path() + "a.bin", "a.bin"}}, {}, {});
  EXPECT_EQ(result.Code, 0) << result.ErrorText;
  const auto journal = PeerJournal("proxy");
  ASSERT_FALSE(journal.empty());
  // The proxy's latest entry must be a POST with an absolute URL and auth=True, so the upload went
  // through the proxy with its login.
  EXPECT_NE(journal.back().find("POST http://127.0.0.1:"), std::string::npos) << journal.back();
  EXPECT_NE(journal.back().find("auth=True"), std::string::npos) << journal.back();
}

TEST(WebUploadFtp, FilesArriveByteForByte) {
  REQUIRE_PEER("VIPC_FTP_PORT");
  TempFolder folder;
  WriteFileBytes(folder.Path() + "r.zip", Bytes(5000, 3));
  WriteFileBytes(folder.Path() + "s.png", Bytes(1, 4));
  // total is taken from every call, but lastDone only from usWritten calls.
  std::uint64_t total = 0, lastDone = 0;
  const TUploadResult result =
      UploadFilesFtp(FtpTarget(),
                     {{folder.Path() + "r.zip", "ftp-report.zip"},
                      {folder.Path() + "gone", "gone.txt"},
                      {folder.Path() + "s.png", "C:\\shots\\ftp-shot.png"}},
                     [&](TUploadStep step, std::uint64_t all, std::uint64_t done) {
                       total = all;
                       if (step == usWritten) lastDone = done;
                     });
  EXPECT_EQ(result.Code, 0) << result.ErrorText;
  // 5001 is 5000 + 1: the missing "gone" file adds nothing to the total.
  EXPECT_EQ(total, 5001u);
  EXPECT_EQ(lastDone, 1u);  // the count restarts for every file
  EXPECT_EQ(FtpFile("ftp-report.zip"), Bytes(5000, 3));
  // The display name "C:\shots\ftp-shot.png" is stored as "ftp-shot.png", so its directory part is
  // dropped.
  EXPECT_EQ(FtpFile("ftp-shot.png"), Bytes(1, 4));
}

TEST(WebUploadFtp, AWrongLoginIsRefused) {
  REQUIRE_PEER("VIPC_FTP_PORT");
  TempFolder folder;
  WriteFileBytes(folder.Path() + "r.zip", "x");
  const TUploadResult result =
      UploadFilesFtp(FtpTarget("ann", "wrong"), {{folder.Path() + "r.zip", "r.zip"}}, {});
  EXPECT_NE(result.Code, 0);
  // The error text must carry the server's reply code and its wording, not only a generic failure.
  EXPECT_NE(result.ErrorText.find("530"), std::string::npos) << result.ErrorText;
  EXPECT_NE(result.ErrorText.find("Authentication failed"), std::string::npos) << result.ErrorText;
}

TEST(WebUploadFtp, AStoreRefusedAfterItsDataFails) {
  REQUIRE_PEER("VIPC_FTP_PORT");
  TempFolder folder;
  WriteFileBytes(folder.Path() + "r.zip", Bytes(2000, 5));
  const TUploadResult result =
      UploadFilesFtp(FtpTarget(), {{folder.Path() + "r.zip", "refuse.zip"}}, {});
  EXPECT_NE(result.Code, 0);
  // The FTP peer answers the store of "refuse.zip" with 452. The result must not be a success, and
  // the error text must carry that code.
  EXPECT_NE(result.ErrorText.find("452"), std::string::npos) << result.ErrorText;
}

TEST(WebUploadFtp, ASecondFileOfTheSameNameGetsTheTimeStamp) {
  REQUIRE_PEER("VIPC_FTP_PORT");
  TempFolder folder;
  WriteFileBytes(folder.Path() + "one", "first");
  WriteFileBytes(folder.Path() + "two", "second");
  TUploadTarget target = FtpTarget();
  // On the second store of the same name, the first file stays untouched. The second gets the
  // TimeStamp inserted before the extension after an underscore.
  target.TimeStamp = "20261210-235959";
  ASSERT_EQ(UploadFilesFtp(target, {{folder.Path() + "one", "twice.txt"}}, {}).Code, 0);
  const TUploadResult second = UploadFilesFtp(target, {{folder.Path() + "two", "twice.txt"}}, {});
  EXPECT_EQ(second.Code, 0) << second.ErrorText;
  EXPECT_EQ(FtpFile("twice.txt"), "first");
  EXPECT_EQ(FtpFile("twice_20261210-235959.txt"), "second");
}

TEST(WebUploadFtp, NoFilesNoConnection) {
  bool called = false;
  TUploadTarget target = FtpTarget();
  target.Port = 1;  // nobody listens; it must not matter
  const TUploadResult result =
      UploadFilesFtp(target, {}, [&](int, std::uint64_t, std::uint64_t) { called = true; });
  EXPECT_EQ(result.Code, 0);
  EXPECT_FALSE(called);
}

TEST(WebUploadHttp, HttpsThroughTheProxyTunnel) {
  REQUIRE_PEER("VIPC_PROXY_PORT");
  TempFolder folder;
  WriteFileBytes(folder.Path() + "a.bin", Bytes(4000, 6));
  TUploadTarget target = HttpTarget("upload?via=tunnel", PeerPort("VIPC_HTTPS_PORT"));
  // HTTPS through the proxy, so the upload travels through a CONNECT tunnel. The result is read
  // from the HTTPS peer's journal, not the proxy's.
  target.Https = true;
  target.ProxyServer = "127.0.0.1";
  target.ProxyPort = PeerPort("VIPC_PROXY_PORT");
  target.ProxyUser = "proxyuser";
  target.ProxyPassword = "proxypw";
  const TUploadResult result =
      UploadFilesHttp(target, {{folder.Path() + "a.bin", "a.bin"}}, {"k=v"}, {});
  EXPECT_EQ(result.Code, 0) << result.ErrorText;
  const auto journal = PeerJournal("https");
  ASSERT_FALSE(journal.empty());
  const TPeerEcho echo = ParsePeerEcho(journal.back());
  // The echoed Path excludes the query string "?via=tunnel".
  EXPECT_EQ(echo.Path, "/upload");
  ASSERT_EQ(echo.Files.size(), 1u);
  EXPECT_EQ(echo.Files[0].Bytes, Bytes(4000, 6));
}
