#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The web page as an app, in a real browser (headless Chromium driven
through chromedriver) and served by scripts/serve_web.py: the manifest and
its icons, the service worker and its cache of the build's files, the page
opened and played with the server stopped, a new build taking over from the
old one, persistent storage asked for; and the server's compressed copies
and cache headers.

    /usr/bin/python3 tests/web/app_test.py SITE_DIR

SITE_DIR is the page built by scripts/build-web.sh; the tests serve a copy
of it, which they change to make a new build.
"""

import gzip
import hashlib
import json
import os
import re
import shutil
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_web  # noqa: E402
from page_test import poll  # noqa: E402

SITE_DIR = None
STEP_TIMEOUT = 90   # seconds; the program runs in real time on a busy machine

# Counts the page's questions about persistent storage, before any of the
# page's own scripts run.
STORAGE_SPY = """
window.storageCalls = {persisted: [], persist: 0};
if (navigator.storage && navigator.storage.persist) {
  var storage = navigator.storage;
  var persisted = storage.persisted.bind(storage), persist = storage.persist.bind(storage);
  storage.persisted = function () {
    return persisted().then(function (answer) { window.storageCalls.persisted.push(answer); return answer; });
  };
  storage.persist = function () { window.storageCalls.persist++; return persist(); };
}
"""


class Server:
    """serve_web.py on a copy of the site, stopped and started again on the
    same port."""

    def __init__(self, site):
        self.site = site
        self.port = 0
        self.httpd = None

    def start(self):
        self.httpd = serve_web.make_server(self.site, self.port)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.httpd = None

    @property
    def base(self):
        return 'http://127.0.0.1:%d/' % self.port


def worker_version(site):
    with open(os.path.join(site, 'sw.js')) as f:
        return re.search(r"var VERSION = '([0-9a-f]+)';", f.read()).group(1)


def kept_files(site):
    with open(os.path.join(site, 'sw.js')) as f:
        entries = re.search(r"'([^']*:[0-9a-f]{64}[^']*)'", f.read()).group(1).split(' ')
    return dict(entry.split(':') for entry in entries)


def new_build(site, version, css_line, page_css_hash=None):
    """The site as the next build makes it: a changed page.css and a service
    worker of another version that keeps it (with its true hash, or the one
    given)."""
    path = os.path.join(site, 'page.css')
    with open(path, 'a') as f:
        f.write(css_line + '\n')
    with open(path, 'rb') as f:
        real = hashlib.sha256(f.read()).hexdigest()
    worker_path = os.path.join(site, 'sw.js')
    with open(worker_path) as f:
        worker = f.read()
    worker = re.sub(r"var VERSION = '[0-9a-f]+';", "var VERSION = '%s';" % version, worker)
    worker = re.sub(r'page\.css:[0-9a-f]{64}', 'page.css:' + (page_css_hash or real), worker)
    with open(worker_path, 'w') as f:
        f.write(worker)
    for stale in (path + '.gz', path + '.br', worker_path + '.gz', worker_path + '.br'):
        if os.path.exists(stale):
            os.remove(stale)


class AppTest(unittest.TestCase):
    """One browser profile and one server for the whole class, in name order:
    the first visit installs what the next tests use."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='tallybrook-app-')
        cls.site = os.path.join(cls.work, 'site')
        shutil.copytree(SITE_DIR, cls.site)
        cls.server = Server(cls.site)
        cls.server.start()
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        for flag in ('--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update', '--disable-sync',
                     '--disable-dev-shm-usage', '--window-size=1024,860',
                     '--user-data-dir=' + os.path.join(cls.work, 'profile')):
            options.add_argument(flag)
        cls.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
        cls.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': STORAGE_SPY})

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        if cls.server.httpd:
            cls.server.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    # --- Helpers ---------------------------------------------------------------

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def js_async(self, script, *args):
        """The value of a promise made by `script`, which finds its
        arguments in `args`."""
        return self.driver.execute_async_script(
            'var args = arguments, done = arguments[arguments.length - 1];'
            'Promise.resolve().then(function () { return ' + script + '; })'
            '.then(done, function (e) { done("error: " + e); });', *args)

    def wait_for(self, what, check, timeout=STEP_TIMEOUT):
        value = poll(check, timeout)
        if value:
            return value
        self.fail('timed out waiting for %s; the worker: %s' % (what, self.js_async(
            'navigator.serviceWorker.getRegistration().then(function (r) {'
            '  return r ? [r.active && r.active.state, r.waiting && r.waiting.state,'
            '              r.installing && r.installing.state] : null; })')))

    def open(self):
        self.driver.get(self.server.base + '?test')
        self.wait_for('the page to load', lambda: self.js(
            'return !!window.tallybrook && window.tallybrook.readyMs !== null'))

    def close_page(self):
        """Closes the tab for a fresh one (a page merely left may be kept
        for the Back button, and still counts as open)."""
        old = self.driver.current_window_handle
        self.driver.switch_to.new_window('tab')
        fresh = self.driver.current_window_handle
        self.driver.switch_to.window(old)
        self.driver.close()
        self.driver.switch_to.window(fresh)

    def controller_version(self):
        """The build of the worker serving this page, None while none does."""
        return self.js_async(
            'new Promise(function (resolve) {'
            '  var worker = navigator.serviceWorker.controller;'
            '  if (!worker) { resolve(null); return; }'
            '  var channel = new MessageChannel();'
            '  channel.port1.onmessage = function (e) { resolve(e.data); };'
            '  worker.postMessage("version", [channel.port2]);'
            '})')

    def cache_names(self):
        return self.js_async('caches.keys()')

    def fetched(self, name):
        """A file as the page gets it (through its worker)."""
        return self.js_async('fetch(args[0]).then(function (r) { return r.text(); })', name)

    def play_to_the_notice(self):
        """A key starts the program, which shows the title and waits at the
        Num Lock notice."""
        ActionChains(self.driver).send_keys(Keys.SPACE).perform()
        self.wait_for('the Num Lock notice', lambda: any(
            'Please be sure the Num Lock key is ON' in line
            for line in self.js('return window.tallybrook.trace || []')))
        self.assertIsNotNone(self.js('return window.tallybrook.firstFrameMs'))

    # --- Tests (in name order, on one browser profile) -------------------------

    def test_1_first_visit_manifest_icons_worker_and_storage(self):
        self.open()

        # The manifest, as the browser finds it, and every icon it names.
        href = self.js('return document.querySelector(\'link[rel="manifest"]\').href')
        manifest = json.loads(self.js_async('fetch(args[0]).then(function (r) { return r.text(); })', href))
        self.assertEqual(manifest['name'], 'Tallybrook 1+2')
        self.assertEqual(manifest['start_url'], './')
        self.assertEqual(manifest['scope'], './')
        self.assertIn(manifest['display'], ('standalone', 'fullscreen'))
        self.assertEqual(manifest['background_color'], '#202020')
        sizes = {(icon['sizes'], icon.get('purpose', 'any')) for icon in manifest['icons']}
        self.assertLessEqual({('192x192', 'any'), ('512x512', 'any'), ('512x512', 'maskable')}, sizes)
        icons = [(icon['src'], int(icon['sizes'].split('x')[0])) for icon in manifest['icons']]
        icons += [(self.js('return document.querySelector(arguments[0]).href', selector), size)
                  for selector, size in (('link[rel="icon"][sizes="32x32"]', 32),
                                         ('link[rel="apple-touch-icon"]', 180))]
        for src, size in icons:
            loaded = self.js_async(
                'new Promise(function (resolve) {'
                '  var image = new Image();'
                '  image.onload = function () { resolve([image.naturalWidth, image.naturalHeight]); };'
                '  image.onerror = function () { resolve(null); };'
                '  image.src = new URL(args[0], args[1]).href;'
                '})', src, href)
            self.assertEqual(loaded, [size, size], src)

        # The worker takes the first page, and has kept exactly the build's
        # files under the build's name: no records, nothing else.
        version = worker_version(self.site)
        self.wait_for('the worker to serve the page', lambda: self.controller_version() == version)
        self.assertEqual(self.js('return window.tallybrookApp.serviceWorker'), 'registered')
        self.assertEqual(self.cache_names(), ['tallybrook-' + version])
        cached = self.js_async(
            'caches.open(args[0]).then(function (c) { return c.keys(); })'
            '.then(function (keys) { return keys.map(function (r) { return r.url; }); })',
            'tallybrook-' + version)
        self.assertEqual(sorted(url[len(self.server.base):] for url in cached), sorted(kept_files(self.site)))

        # Persistent storage: asked once, when not yet given, and the answer noted.
        self.wait_for('the storage answer', lambda: self.js('return window.tallybrookApp.persisted !== null'))
        calls = self.js('return window.storageCalls')
        self.assertEqual(calls['persisted'], [False])
        self.assertEqual(calls['persist'], 1)
        answer = self.js('return window.tallybrookApp.persisted')
        self.assertIsInstance(answer, bool)
        self.assertEqual(self.js('return window.tallybrook.persisted'), answer)

    def test_2_the_page_plays_with_the_server_stopped(self):
        self.server.stop()
        try:
            with self.assertRaises(urllib.error.URLError):
                urllib.request.urlopen(self.server.base, timeout=5)
            self.open()
            self.play_to_the_notice()
            self.assertEqual(self.js('return document.title'), 'Tallybrook 1+2')
        finally:
            self.server.start()

    def test_3_a_new_build_takes_over_once_the_old_page_is_closed(self):
        old = worker_version(self.site)
        self.open()
        self.assertEqual(self.controller_version(), old)
        new_build(self.site, 'b0b0b0b0b0b0b0b0', '/* the next build */')

        # Opening the page again finds the new worker; it waits while a page
        # of the old build is open, which the old build goes on serving.
        self.open()
        self.wait_for('the new worker installed', lambda: self.js_async(
            'navigator.serviceWorker.getRegistration().then(function (r) { return !!r.waiting; })'))
        self.assertEqual(self.controller_version(), old)
        self.assertNotIn('the next build', self.fetched('page.css'))
        self.assertEqual(sorted(self.cache_names()), sorted(['tallybrook-' + old, 'tallybrook-b0b0b0b0b0b0b0b0']))

        # The old page closed: the new build serves the next opening, and the
        # old build's cache is gone. (A page opened while the browser is still
        # closing the old one is of the old build, and holds it in turn.)
        for _ in range(5):
            self.close_page()
            time.sleep(1)
            self.open()
            if self.controller_version() == 'b0b0b0b0b0b0b0b0':
                break
        self.assertEqual(self.controller_version(), 'b0b0b0b0b0b0b0b0')
        self.assertIn('the next build', self.fetched('page.css'))
        self.wait_for('the old cache deleted', lambda: self.cache_names() == ['tallybrook-b0b0b0b0b0b0b0b0'])
        self.play_to_the_notice()

    def test_4_a_build_whose_files_do_not_match_is_not_taken(self):
        # A server caught between two builds: the worker's list names a
        # page.css other than the one served. Installing fails; the build
        # before goes on serving and keeps its cache.
        before = worker_version(self.site)
        new_build(self.site, 'c0c0c0c0c0c0c0c0', '/* half a build */', page_css_hash='0' * 64)
        self.open()
        self.assertEqual(self.controller_version(), before)
        outcome = self.js_async(
            'navigator.serviceWorker.getRegistration().then(function (r) {'
            '  return r.update().then(function () {'
            '    var worker = r.installing || r.waiting;'
            '    if (!worker) return "no new worker";'
            '    return new Promise(function (resolve) {'
            '      function settled() { return worker.state !== "installing"; }'
            '      if (settled()) resolve(worker.state);'
            '      worker.onstatechange = function () { if (settled()) resolve(worker.state); };'
            '    });'
            '  });'
            '})')
        self.assertEqual(outcome, 'redundant')
        self.close_page()
        self.open()
        self.assertEqual(self.controller_version(), before)
        self.assertEqual(self.cache_names(), ['tallybrook-' + before])
        self.assertNotIn('half a build', self.fetched('page.css'))

    def test_5_the_school_servers_answers_never_come_from_a_cache(self):
        # A class's names and records are the school server's: the worker
        # passes every api/ request to the network and keeps no answer, so
        # a changed answer is seen at once, and with the server stopped the
        # request fails instead of giving an old answer.
        answer = os.path.join(self.site, 'api', 'names')
        os.makedirs(os.path.dirname(answer), exist_ok=True)

        def put(text, stamp):
            with open(answer, 'w') as f:
                f.write(text)
            os.utime(answer, (stamp, stamp))
        now = time.time()
        put('["Ann"]', now - 60)
        self.open()
        self.assertIsNotNone(self.controller_version())
        self.assertEqual(self.fetched('api/names'), '["Ann"]')
        put('["Ann", "Bo"]', now)
        self.assertEqual(self.fetched('api/names'), '["Ann", "Bo"]')
        kept = self.js_async(
            'caches.keys().then(function (names) {'
            '  return Promise.all(names.map(function (name) {'
            '    return caches.open(name).then(function (c) { return c.keys(); }); }));'
            '}).then(function (lists) {'
            '  return [].concat.apply([], lists).map(function (r) { return r.url; }); })')
        self.assertEqual([url for url in kept if '/api/' in url], [])
        self.server.stop()
        try:
            outcome = self.js_async('fetch(args[0]).then(function (r) { return "answered " + r.status; },'
                                    '                      function () { return "failed"; })', 'api/names')
            self.assertEqual(outcome, 'failed')
        finally:
            self.server.start()


class ServerTest(unittest.TestCase):
    """scripts/serve_web.py asked directly, on a copy of the site."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='tallybrook-serve-')
        cls.site = os.path.join(cls.work, 'site')
        shutil.copytree(SITE_DIR, cls.site)
        cls.server = Server(cls.site)
        cls.server.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def get(self, path, **headers):
        request = urllib.request.Request(self.server.base + path, headers=headers)
        try:
            with urllib.request.urlopen(request, timeout=30) as response:
                return response.status, response.headers, response.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers, error.read()

    def plain(self, name):
        with open(os.path.join(self.site, name), 'rb') as f:
            return f.read()

    def test_compressed_copies_go_only_to_browsers_that_take_them(self):
        # (file, Accept-Encoding, coding sent, Content-Type)
        cases = [
            ('tallybrook.wasm', 'gzip, deflate, br', 'gzip', 'application/wasm'),
            ('tallybrook.wasm', 'deflate', None, 'application/wasm'),
            ('tallybrook.wasm', None, None, 'application/wasm'),
            ('tallybrook.wasm', 'gzip;q=0, deflate', None, 'application/wasm'),
            ('tallybrook.wasm', '*', 'gzip', 'application/wasm'),
            ('tallybrook.wasm', '*, gzip;q=0', None, 'application/wasm'),
            ('tallybrook.js', 'gzip', 'gzip', 'text/javascript; charset=utf-8'),
            ('manifest.webmanifest', 'gzip', 'gzip', 'application/manifest+json'),
            ('', 'gzip', 'gzip', 'text/html; charset=utf-8'),
            ('icon-192.png', 'gzip', None, 'image/png'),
        ]
        for name, accept, coding, content_type in cases:
            with self.subTest(name=name, accept=accept):
                headers = {'Accept-Encoding': accept} if accept else {}
                status, response, body = self.get(name, **headers)
                self.assertEqual(status, 200)
                self.assertEqual(response['Content-Type'], content_type)
                self.assertEqual(response['Content-Encoding'], coding)
                self.assertEqual(response['Cache-Control'], 'no-cache')
                self.assertEqual(int(response['Content-Length']), len(body))
                if coding == 'gzip':
                    body = gzip.decompress(body)
                self.assertEqual(body, self.plain(name or 'index.html'))
                if name != 'icon-192.png':
                    self.assertEqual(response['Vary'], 'Accept-Encoding')
        self.assertLess(len(self.get('tallybrook.wasm', **{'Accept-Encoding': 'gzip'})[2]),
                        len(self.plain('tallybrook.wasm')) // 2)

    def test_an_unchanged_file_costs_a_304_per_coding(self):
        for accept in ('gzip', 'identity'):
            with self.subTest(accept=accept):
                _, first, _ = self.get('tallybrook.wasm', **{'Accept-Encoding': accept})
                status, again, body = self.get('tallybrook.wasm', **{'Accept-Encoding': accept,
                                                                     'If-None-Match': first['ETag']})
                self.assertEqual((status, body), (304, b''))
                self.assertEqual(again['ETag'], first['ETag'])
        _, gzipped, _ = self.get('tallybrook.wasm', **{'Accept-Encoding': 'gzip'})
        status, _, _ = self.get('tallybrook.wasm', **{'Accept-Encoding': 'identity',
                                                      'If-None-Match': gzipped['ETag']})
        self.assertEqual(status, 200, 'the plain file answered with the gzip copy\'s tag')
        _, plain, _ = self.get('page.js')
        self.assertEqual(self.get('page.js', **{'If-Modified-Since': plain['Last-Modified']})[0], 304)
        self.assertEqual(self.get('page.js', **{'If-Modified-Since': 'Mon, 01 Jan 2001 00:00:00 GMT'})[0], 200)

    def test_brotli_first_and_no_copy_older_than_its_file(self):
        with open(os.path.join(self.site, 'page.js.br'), 'wb') as f:
            f.write(b'brotli bytes')
        status, response, body = self.get('page.js', **{'Accept-Encoding': 'gzip, br'})
        self.assertEqual((response['Content-Encoding'], body), ('br', b'brotli bytes'))
        status, response, body = self.get('page.js', **{'Accept-Encoding': 'gzip'})
        self.assertEqual(response['Content-Encoding'], 'gzip')

        # A build that rewrote page.css and left its old .gz: the file itself.
        css = os.path.join(self.site, 'page.css')
        with open(css, 'ab') as f:
            f.write(b'/* newer */\n')
        stamp = os.path.getmtime(css)
        os.utime(css + '.gz', (stamp - 60, stamp - 60))
        status, response, body = self.get('page.css', **{'Accept-Encoding': 'gzip'})
        self.assertIsNone(response['Content-Encoding'])
        self.assertEqual(body, self.plain('page.css'))

    def test_folders_and_missing_files(self):
        cases = [('nothing.js', 404), ('../sw.js', 200), ('%2e%2e/%2e%2e/etc/passwd', 404)]
        for path, status in cases:
            with self.subTest(path=path):
                self.assertEqual(self.get(path)[0], status)
        os.mkdir(os.path.join(self.site, 'sub'))
        with open(os.path.join(self.site, 'sub', 'index.html'), 'w') as f:
            f.write('sub')
        request = urllib.request.Request(self.server.base + 'sub')
        with urllib.request.urlopen(request, timeout=30) as response:
            self.assertEqual((response.url, response.read()), (self.server.base + 'sub/', b'sub'))


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SITE_DIR = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
