#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures how the web page loads as an app, served by scripts/serve_web.py
(compressed copies, cache headers) to headless Chromium (Debian's chromium
and chromedriver, with Debian's python3-selenium):

- the bytes the server sends for a first visit: up to the program's first
  frame, and with the service worker's copy of the build's files;
- the time from opening the page to the program's first frame on a first
  visit (from the server) and on a returning one (from the worker's cache),
  the start key given the moment the page is ready for it; both also with
  the processor slowed down four times (Chromium's CPU throttling).

    /usr/bin/python3 bench/page_load.py [SITE_DIR]     (default build-web/site)

Each row is one fresh browser profile; the figures vary from run to run by
some tens of milliseconds on a busy machine.
"""

import os
import shutil
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'scripts'))
import serve_web  # noqa: E402

# Presses the start key the moment the page is ready for it.
AUTOSTART = """
(function () {
  var timer = setInterval(function () {
    if (window.tallybrook && window.tallybrook.readyMs !== null) {
      clearInterval(timer);
      window.dispatchEvent(new KeyboardEvent('keydown', {key: ' ', code: 'Space'}));
    }
  }, 1);
})();
"""


class Log:
    """What the server sent: (path, status, bytes with the headers)."""

    def __init__(self):
        self.requests = []
        self.lock = threading.Lock()

    def take(self):
        with self.lock:
            requests, self.requests = self.requests, []
        return requests


def logging_server(site, log):
    """serve_web.py's server, noting every response and its bytes."""
    server = serve_web.make_server(site)
    base = server.RequestHandlerClass

    class Writer:
        def __init__(self, out):
            self.out = out
            self.bytes = 0

        def write(self, data):
            self.bytes += len(data)
            return self.out.write(data)

        def __getattr__(self, name):
            return getattr(self.out, name)

    class Logged(base):
        def setup(self):
            super().setup()
            self.wfile = Writer(self.wfile)
            self.status = None

        def send_response(self, code, message=None):
            self.status = code
            super().send_response(code, message)

        def finish(self):
            super().finish()
            with log.lock:
                log.requests.append((getattr(self, 'path', '?'), self.status, self.wfile.bytes))
    server.RequestHandlerClass = Logged
    return server


def wait(driver, script, timeout=120):
    end = time.time() + timeout
    while time.time() < end:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(0.01)
    raise RuntimeError('timed out: ' + script)


def headless_chromium(profile, *flags):
    """Debian's Chromium, headless, on a profile of its own, with no
    connections of its own to the network."""
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ('--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--user-data-dir=' + profile) + flags:
        options.add_argument(flag)
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


def first_frame(driver, url):
    driver.get(url)
    wait(driver, 'return window.tallybrook && window.tallybrook.firstFrameMs !== null')
    return driver.execute_script('return window.tallybrook.firstFrameMs')


def main():
    site = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build-web/site')
    log = Log()
    server = logging_server(site, log)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = 'http://127.0.0.1:%d/?test' % server.server_address[1]
    try:
        for rate in (1, 4):
            profile = tempfile.mkdtemp(prefix='tallybrook-bench-')
            driver = headless_chromium(profile)
            try:
                driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': AUTOSTART})
                driver.execute_cdp_cmd('Emulation.setCPUThrottlingRate', {'rate': rate})
                slow = '' if rate == 1 else ', CPU %dx slower' % rate
                log.take()
                first = first_frame(driver, url)
                wait(driver, 'return !!navigator.serviceWorker.controller')
                time.sleep(1)
                if rate == 1:
                    requests = log.take()
                    fresh = [r for r in requests if r[1] == 200]
                    again = [r for r in requests if r[1] == 304]
                    print('first visit: %d bytes in %d responses (the files, compressed), then %d bytes in %d '
                          'answers "not modified" to the worker\'s copying' % (
                              sum(r[2] for r in fresh), len(fresh), sum(r[2] for r in again), len(again)))
                    for path, status, size in sorted(fresh, key=lambda r: -r[2]):
                        print('    %-24s %7d bytes' % (path, size))
                returning = []
                for _ in range(3):
                    log.take()
                    returning.append(first_frame(driver, url))
                sent = [r for r in log.take() if r[0] != '/sw.js']
                print('first frame%s: first visit %5.0f ms; returning visits %s ms (%d other requests to the '
                      'server than the worker\'s update check)'
                      % (slow, first, ', '.join('%.0f' % ms for ms in returning), len(sent)))
            finally:
                driver.quit()
                shutil.rmtree(profile, ignore_errors=True)
    finally:
        server.shutdown()
        server.server_close()


if __name__ == '__main__':
    main()
