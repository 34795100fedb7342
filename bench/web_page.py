#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures the web page in headless Chromium (Debian's chromium and
chromedriver, driven with Debian's python3-selenium):

- the size of tallybrook.wasm and tallybrook.js, plain and gzip -9;
- the time from opening the page to its first frame on the canvas, the start
  key given the moment the page is ready for it (first visit, and again with
  the records already stored);
- the processor time of the browser while the program waits for a key.

    /usr/bin/python3 bench/web_page.py [SITE_DIR]      (default build-web/site)
"""

import functools
import gzip
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

IDLE_SECONDS = 10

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


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def browser_cpu_seconds(profile):
    """User and system time of every process of this browser (its profile
    directory is on their command lines)."""
    ticks = os.sysconf('SC_CLK_TCK')
    total = 0
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open('/proc/%s/cmdline' % pid, 'rb') as f:
                if profile.encode() not in f.read():
                    continue
            with open('/proc/%s/stat' % pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            continue
    return total / ticks


def main():
    site = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build-web/site')
    for name in ('tallybrook.wasm', 'tallybrook.js'):
        with open(os.path.join(site, name), 'rb') as f:
            data = f.read()
        print('%-16s %8d bytes, gzip -9 %8d bytes' % (name, len(data), len(gzip.compress(data, 9))))

    handler = functools.partial(QuietHandler, directory=site)
    http.server.ThreadingHTTPServer.extensions_map = dict(
        http.server.SimpleHTTPRequestHandler.extensions_map, **{'.wasm': 'application/wasm'})
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = 'http://127.0.0.1:%d/?test' % server.server_address[1]

    profile = tempfile.mkdtemp(prefix='tallybrook-bench-')
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ('--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--user-data-dir=' + profile):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    try:
        driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': AUTOSTART})
        driver.execute_cdp_cmd('Performance.enable', {})
        for run in ('first visit', 'second visit', 'third visit'):
            driver.get(url)
            end = time.time() + 60
            while time.time() < end and driver.execute_script(
                    'return window.tallybrook.firstFrameMs === null'):
                time.sleep(0.01)
            ready, start, first = driver.execute_script(
                'var p = window.tallybrook; return [p.readyMs, p.startMs, p.firstFrameMs]')
            print('%-13s page ready %6.0f ms, program started %6.0f ms, first frame %6.0f ms '
                  '(from opening the page)' % (run, ready, start, first))

        # The program shows the title, then waits at the sign-in notice.
        end = time.time() + 120
        while time.time() < end:
            trace = driver.execute_script('return window.tallybrook.trace')
            if trace and trace[-1].endswith(' wait-key'):
                break
            time.sleep(0.1)
        time.sleep(1)

        def task_seconds():
            metrics = driver.execute_cdp_cmd('Performance.getMetrics', {})['metrics']
            return {m['name']: m['value'] for m in metrics}['TaskDuration']

        task0, cpu0, t0 = task_seconds(), browser_cpu_seconds(profile), time.time()
        time.sleep(IDLE_SECONDS)
        task1, cpu1, t1 = task_seconds(), browser_cpu_seconds(profile), time.time()
        wall = t1 - t0
        print('waiting for a key, %.0f s: page main thread busy %.2f%%, all browser processes %.2f%% of one core'
              % (wall, 100 * (task1 - task0) / wall, 100 * (cpu1 - cpu0) / wall))
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == '__main__':
    main()
