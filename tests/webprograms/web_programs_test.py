"""Web programs that carry the engine, answered by real peers:

- tools/isapi_server (our stand-in for a web server that runs ISAPI
  extensions) serves web_isapi_extension.dll; curl sees the engine's page
  with the status the server sent for it and no status line among the
  headers, a page sent in two writes leaves its second piece as the last web
  page, and the engine's own page is never recorded;

- lighttpd (Debian's package, its CGI module) on loopback runs
  web_cgi_program.exe under Wine; curl asks for a page that faults and must
  get status 200 with the engine's error page, its Content-Length the body's
  length in bytes;
- headless Chromium (Debian's package) asks for the same page: the browser
  parses it as the error page (its title, the OK button, no script) and its
  screenshot is kept as build/web_error_page.png;
- a page the CGI program sent travels with the next fault's report as
  "LastHTMLPage.html" in the package an upload peer receives, and the page
  file stays (a CGI program keeps it).

lighttpd gets its listening socket from this script (socket activation), so
it is ready once it has started: nothing waits for a port.

    web_programs_test.py <build folder>
"""
import glob
import http.server
import io
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peers"))
import peers  # noqa: E402  (the inotify wait)

BUILD = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
LIGHTTPD = shutil.which("lighttpd") or "/usr/sbin/lighttpd"
OK_BUTTON = ('<br><input type=button value="Ok" OnClick="history.go(-1)" '
             'style="width:75;height:25;z-index:100;font-style:normal;font-size:10pt;'
             'text-decoration:none;">')
OWN_PAGE = b"<html><body>\n<p>The program's own page</p>\n</body></html>"


class UploadPeer:
    """Keeps the body of every POST it receives."""

    def __init__(self):
        self.bodies = []
        self.arrived = threading.Condition()
        peer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                self.send_response(200)
                self.send_header("Content-Length", "6")
                self.end_headers()
                self.wfile.write(b"stored")
                with peer.arrived:
                    peer.bodies.append((self.headers.get("Content-Type", ""), body))
                    peer.arrived.notify_all()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def zip_of_upload(content_type, body):
    """The package file of a multipart upload."""
    boundary = re.search(r'boundary="?([^";]+)', content_type).group(1).encode()
    for part in body.split(b"--" + boundary):
        head, _, data = part.partition(b"\r\n\r\n")
        if b"filename=" in head:
            return zipfile.ZipFile(io.BytesIO(data[:-2] if data.endswith(b"\r\n") else data))
    raise AssertionError("no file in the upload")


def carries_page(uploads, page):
    """Whether one of the uploaded packages holds `page` as its page file."""
    for content_type, upload in uploads:
        package = zip_of_upload(content_type, upload)
        if ("LastHTMLPage.html" in package.namelist() and
                package.read("LastHTMLPage.html") == page):
            return True
    return False


def page_files():
    """The page files in the Wine prefix's temporary folders."""
    prefix = os.environ.get("WINEPREFIX", os.path.join(BUILD, "wineprefix"))
    return glob.glob(os.path.join(prefix, "drive_c", "users", "*", "**", "LastHTMLPage.html"),
                     recursive=True)


class Lighttpd:
    """lighttpd with its CGI module, serving build/bin, run by the build's Wine."""

    def __init__(self, folder, environment):
        self.folder = folder
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        self.listener = listener
        self.port = listener.getsockname()[1]
        interpreter = os.path.join(folder, "run-wine.sh")
        with open(interpreter, "w") as script:
            script.write("#!/bin/sh\n")
            for name, value in environment.items():
                script.write("export %s='%s'\n" % (name, value))
            # lighttpd ends a CGI program once its answer is complete; the
            # report is delivered after the answer, so the program is kept.
            script.write("trap '' TERM\n")
            script.write('"%s" "$@"\n' % os.path.join(BUILD, "wine-run.sh"))
        os.chmod(interpreter, 0o755)
        config = os.path.join(folder, "lighttpd.conf")
        with open(config, "w") as conf:
            conf.write('server.modules = ("mod_cgi")\n'
                       'server.document-root = "%s"\n'
                       'server.port = %d\n'
                       'server.bind = "127.0.0.1"\n'
                       'server.systemd-socket-activation = "enable"\n'
                       'server.errorlog = "%s"\n'
                       'cgi.assign = (".exe" => "%s")\n'
                       % (os.path.join(BUILD, "bin"), self.port,
                          os.path.join(folder, "error.log"), interpreter))
        # The listening socket becomes the server's descriptor 3.
        fd = listener.fileno()
        self.process = subprocess.Popen(
            ["/bin/sh", "-c",
             'exec 3<&%d; LISTEN_PID=$$ LISTEN_FDS=1 exec "%s" -D -f "%s"' % (fd, LIGHTTPD, config)],
            pass_fds=(fd,))

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=60)
        self.listener.close()


def curl(url):
    """Status line, headers and body as curl received them."""
    done = subprocess.run(["curl", "-s", "-S", "-i", "--max-time", "300", url],
                          capture_output=True, check=True)
    head, _, body = done.stdout.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return lines[0], headers, body


def chromium(url, *arguments):
    """Headless Chromium's output for `url` (a profile of its own, no sandbox: tests run as root)."""
    browser = shutil.which("chromium")
    if not browser:
        raise AssertionError("chromium is not installed (scripts/setup.sh installs it)")
    with tempfile.TemporaryDirectory(prefix="vipc-chromium-") as profile:
        done = subprocess.run(
            [browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
             "--user-data-dir=" + profile, "--window-size=1000,700", *arguments, url],
            capture_output=True, timeout=600, check=True)
    return done.stdout.decode("utf-8", "replace")


def wine_environment():
    environment = dict(os.environ)
    environment.setdefault("WINEPREFIX", os.path.join(BUILD, "wineprefix"))
    return environment


class IsapiServer:
    """tools/isapi_server with the test extension; ready once its port file
    appears."""

    def __init__(self, folder, upload_port):
        port_file = os.path.join(folder, "isapi.port")
        environment = wine_environment()
        environment["VIPC_UPLOAD_PORT"] = str(upload_port)
        self.process = subprocess.Popen(
            [os.path.join(BUILD, "wine-run.sh"), os.path.join(BUILD, "bin", "isapi_server.exe"),
             os.path.join(BUILD, "bin", "web_isapi_extension.dll"), "Z:" + port_file.replace("/", "\\")],
            env=environment)
        ready = peers.wait_for_change(
            folder, lambda: os.path.exists(port_file) or self.process.poll() is not None, 300)
        if not ready or self.process.poll() is not None:
            raise AssertionError("the ISAPI server did not start")
        with open(port_file) as text:
            self.port = int(text.read().strip())

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=60)


class ServedWithUploadPeer(unittest.TestCase):
    """A server (cls.server), the upload peer its reports go to (cls.upload)
    and a work folder (cls.work), stopped and removed after the class."""

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.upload.stop()
        shutil.rmtree(cls.work, ignore_errors=True)


class IsapiExtensionUnderOwnServer(ServedWithUploadPeer):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="vipc-isapi-")
        cls.upload = UploadPeer()
        cls.server = IsapiServer(cls.work, cls.upload.port)
        cls.url = "http://127.0.0.1:%d" % cls.server.port


    def test_last_page_is_the_second_piece_and_never_the_engines_own(self):
        _, _, body = curl(self.url + "/two")
        self.assertEqual(body, b"<p>first piece</p><p>second piece</p>")
        self.assertEqual(curl(self.url + "/last")[2], b"<p>second piece</p>")
        # The engine answers the next request with its page: not recorded.
        status, headers, body = curl(self.url + "/handled")
        self.assertRegex(status, r"^HTTP/1\.1 200 Error$")
        self.assertNotIn("status", headers)
        self.assertEqual(int(headers["content-length"]), len(body))
        page = body.decode("latin-1")
        self.assertTrue(page.startswith("<title>Error occurred</title><html>"), page[:200])
        self.assertIn("EHostileRequest", page)
        # The message stays text: no markup of its own reaches the page.
        self.assertIn("&lt;script&gt;alert(&#039;x&#039;)&lt;/script&gt; &amp; &quot;quoted&quot;",
                      page)
        self.assertNotIn("<script", page.lower())
        self.assertIn(OK_BUTTON, page)
        self.assertEqual(curl(self.url + "/last")[2], b"<p>second piece</p>")
        # The report carried that page, and the page file is gone afterwards.
        with self.upload.arrived:
            self.assertTrue(self.upload.arrived.wait_for(
                lambda: carries_page(self.upload.bodies, b"<p>second piece</p>\r\n"),
                timeout=120))
        self.assertEqual(page_files(), [])

    def test_exception_of_another_thread_never_reaches_a_request(self):
        # The request's block belongs to the thread that serves it: the
        # other thread's exception is reported without an answer.
        status, headers, body = curl(self.url + "/outside")
        self.assertRegex(status, r"^HTTP/1\.1 200 OK$")
        self.assertEqual(body, b"done")

    def test_fault_in_a_request_gets_the_error_page(self):
        # The process ends after the report (the fault is nobody's to catch):
        # a server of its own.
        work = tempfile.mkdtemp(prefix="vipc-isapi-fault-")
        server = IsapiServer(work, self.upload.port)
        try:
            status, headers, body = curl("http://127.0.0.1:%d/fault" % server.port)
            self.assertRegex(status, r"^HTTP/1\.1 200 Error$")
            self.assertNotIn("status", headers)
            self.assertEqual(int(headers["content-length"]), len(body))
            self.assertIn("EAccessViolation", body.decode("latin-1"))
            self.assertEqual(server.process.wait(timeout=120), 0xC0000005 & 0xFF)
        finally:
            server.stop()
            shutil.rmtree(work, ignore_errors=True)


class CgiProgramUnderLighttpd(ServedWithUploadPeer):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="vipc-web-")
        cls.upload = UploadPeer()
        environment = {"VIPC_UPLOAD_PORT": str(cls.upload.port)}
        for name in ("WINEDEBUG", "DISPLAY", "XAUTHORITY", "LD_PRELOAD"):
            if os.environ.get(name):
                environment[name] = os.environ[name]
        cls.server = Lighttpd(cls.work, environment)
        cls.url = "http://127.0.0.1:%d/web_cgi_program.exe" % cls.server.port


    def test_fault_answers_with_the_error_page_and_its_length(self):
        status, headers, body = curl(self.url + "?fault")
        self.assertRegex(status, r"^HTTP/1\.[01] 200\b")
        self.assertEqual(headers.get("content-type"), "text/html")
        self.assertEqual(int(headers["content-length"]), len(body))
        page = body.decode("latin-1")
        self.assertTrue(page.startswith("<title>Error occurred</title><html>"), page[:200])
        self.assertIn("An error has occurred during program execution.<br>\r\n", page)
        # The report, escaped: its sections and the message in quotes.
        self.assertIn("Exception:<br>\r\n", page)
        self.assertIn("EAccessViolation", page)
        self.assertIn(OK_BUTTON, page)
        self.assertRegex(page, r"<!-- ZuderaDod ID: [0-9A-F]{8} -->$")
        self.assertNotIn("<script", page.lower())

    def test_a_browser_shows_the_error_page(self):
        dom = chromium(self.url + "?fault", "--dump-dom")
        self.assertIn("<title>Error occurred</title>", dom)
        self.assertIn("An error has occurred during program execution.", dom)
        self.assertRegex(dom, r'<input type="button" value="Ok"')
        self.assertNotIn("<script", dom.lower())
        shot = os.path.join(BUILD, "web_error_page.png")
        if os.path.exists(shot):
            os.remove(shot)
        chromium(self.url + "?fault", "--screenshot=" + shot)
        from PIL import Image
        with Image.open(shot) as image:
            self.assertEqual(image.size, (1000, 700))
            # Text on a white page: dark pixels in the first lines.
            dark = sum(1 for pixel in image.convert("L").crop((0, 0, 1000, 120)).getdata()
                       if pixel < 100)
            self.assertGreater(dark, 200)

    def test_last_page_travels_in_the_package_and_stays(self):
        status, _, body = curl(self.url + "?page")
        self.assertRegex(status, r"^HTTP/1\.[01] 200\b")
        self.assertEqual(body, OWN_PAGE)
        # The page as the program wrote it (its header text too), in lines
        # with CR LF ends.
        expected = (b"Content-Type: text/html\r\n\r\n<html><body>\r\n"
                    b"<p>The program's own page</p>\r\n</body></html>\r\n")
        curl(self.url + "?fault")

        with self.upload.arrived:
            self.assertTrue(self.upload.arrived.wait_for(
                lambda: carries_page(self.upload.bodies, expected), timeout=120))
        # A CGI program keeps the page file after the delivery.
        self.assertTrue(page_files())

if __name__ == "__main__":
    unittest.main(verbosity=2)
