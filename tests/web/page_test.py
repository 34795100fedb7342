#!/usr/bin/python3
"""The web page in a real browser (headless Chromium driven through
chromedriver): keys pressed into the page, the trace read from the page's
test hook, the records kept in the browser, downloaded and loaded.

    /usr/bin/python3 tests/web/page_test.py SITE_DIR PROGRAM OUTPUT_DIR

SITE_DIR is the page built by scripts/build-web.sh, PROGRAM the desktop
program (build/tallybrook), which must read the records the page gives.
Screenshots of the main menu go to OUTPUT_DIR.
"""

import base64
import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

SITE_DIR, PROGRAM, OUTPUT_DIR = (None, None, None)

RECORD_SIZE = 508
TABLE_SIZE = 3 * RECORD_SIZE
PROGRESS_OFFSET = 18 + 18 + 12 * 12 + 12 * 20   # the progress slots in a record
SLOT_ADD = 1
STEP_TIMEOUT = 90   # seconds; the program runs in real time on a busy machine


def decode_records(data):
    """The table's bytes from the file: a 0x0D directly before 0x0A is dropped."""
    raw = bytearray()
    i = 0
    while i < len(data):
        if not (data[i] == 0x0D and i + 1 < len(data) and data[i + 1] == 0x0A):
            raw.append(data[i])
        i += 1
    return bytes(raw)


def record_name(table, index):
    base = index * RECORD_SIZE
    first = table[base:base + 18].split(b'\0')[0].decode('latin-1')
    last = table[base + 18:base + 36].split(b'\0')[0].decode('latin-1')
    return first, last


def slot_level(table, index, slot):
    at = index * RECORD_SIZE + PROGRESS_OFFSET + slot * 6
    return int.from_bytes(table[at:at + 2], 'little', signed=True)


def parse_text(line):
    """A `text X Y COLOUR "STRING"` trace line as (x, y, colour, string), else None."""
    m = re.match(r'^\d+ text (-?\d+) (-?\d+) (\d+) "(.*)"$', line)
    if not m:
        return None
    s = re.sub(r'\\x([0-9A-Fa-f]{2})', lambda h: chr(int(h.group(1), 16)), m.group(4))
    s = s.replace('\\"', '"').replace('\\\\', '\\')
    return int(m.group(1)), int(m.group(2)), int(m.group(3)), s


def read_equation(trace):
    """The block sum on the screen: the texts since the last clear, the
    numbers placed by the sign and the "=", the missing one answered."""
    start = 0
    for i, line in enumerate(trace):
        if line.split(' ', 2)[1:2] == ['clear']:
            start = i + 1
    sign = None
    sign_x = equals_x = None
    y = None
    numbers = []
    for line in trace[start:]:
        if re.match(r'^\d+ key ', line):
            break
        t = parse_text(line)
        if not t or t[2] == 0:
            continue
        x, ty, _, s = t
        if s in ('+', '-', 'x') and sign is None:
            sign, sign_x, y = s, x, ty
        elif s == '=' and equals_x is None:
            equals_x = x
        elif s.isdigit():
            numbers.append((x, ty, int(s)))
    first = second = result = None
    for x, ty, value in numbers:
        if ty != y:
            continue
        if x < sign_x:
            first = value
        elif x < equals_x:
            second = value
        else:
            result = value
    ops = {'+': (lambda a, b: a + b), '-': (lambda a, b: a - b), 'x': (lambda a, b: a * b)}
    if first is None:
        return {'+': result - second, '-': result + second, 'x': result // second}[sign]
    if second is None:
        return {'+': result - first, '-': first - result, 'x': result // first}[sign]
    return ops[sign](first, second)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()


class PageTest(unittest.TestCase):
    """One browser profile for the whole class: what one test stores in the
    browser, the next finds there."""

    @classmethod
    def setUpClass(cls):
        handler = functools.partial(QuietHandler, directory=SITE_DIR)
        http.server.ThreadingHTTPServer.extensions_map = dict(
            http.server.SimpleHTTPRequestHandler.extensions_map, **{'.wasm': 'application/wasm'})
        cls.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base = 'http://127.0.0.1:%d/' % cls.server.server_address[1]
        cls.profile = tempfile.mkdtemp(prefix='tallybrook-profile-')
        cls.downloads = tempfile.mkdtemp(prefix='tallybrook-downloads-')
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        for flag in ('--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update', '--disable-sync',
                     '--disable-dev-shm-usage', '--window-size=1024,860',
                     '--user-data-dir=' + cls.profile):
            options.add_argument(flag)
        options.add_experimental_option('prefs', {'download.default_directory': cls.downloads,
                                                  'download.prompt_for_download': False})
        cls.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
        cls.driver.execute_cdp_cmd('Page.setDownloadBehavior',
                                   {'behavior': 'allow', 'downloadPath': cls.downloads})

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        shutil.rmtree(cls.profile, ignore_errors=True)
        shutil.rmtree(cls.downloads, ignore_errors=True)

    # --- Helpers ---------------------------------------------------------------

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait_for(self, what, check, timeout=STEP_TIMEOUT):
        end = time.time() + timeout
        while time.time() < end:
            value = check()
            if value:
                return value
            time.sleep(0.05)
        self.fail('timed out waiting for %s; the trace ends with %s; messages %s' % (
            what, self.trace()[-8:], self.js('return window.tallybrook.messages')))

    def open(self, query):
        self.driver.get(self.base + '?test' + query)
        self.wait_for('the page to load', lambda: self.js('return window.tallybrook.readyMs !== null'))
        self.sent = 0

    def trace(self):
        return self.js('return window.tallybrook && window.tallybrook.trace || []') or []

    def press(self, *keys):
        """Presses keys into the page as a person would, then waits until the
        program has read them all and waits for the next."""
        for key in keys:
            ActionChains(self.driver).send_keys(key).perform()
        self.sent += sum(len(k) for k in keys)   # a named key is one character
        self.wait_for_key_read()

    def wait_for_key_read(self):
        def waiting():
            t = self.trace()
            keys = [i for i, line in enumerate(t) if re.match(r'^\d+ key \d+$', line)]
            if len(keys) < self.sent:
                return False
            after = keys[-1] + 1 if keys else 0
            return any(line.endswith(' wait-key') for line in t[after:])
        self.wait_for('the program to wait for key %d' % (self.sent + 1), waiting)

    def start_program(self):
        """The first key starts the program (and lets sound start)."""
        ActionChains(self.driver).send_keys(Keys.SPACE).perform()
        self.wait_for_key_read()   # the Num Lock notice waits for a key

    def has_text(self, text):
        return any(t and t[3] == text for t in map(parse_text, self.trace()))

    def screenshot(self, name):
        os.makedirs(OUTPUT_DIR, exist_ok=True)
        self.driver.save_screenshot(os.path.join(OUTPUT_DIR, name + '-page.png'))
        data = self.js('return document.getElementById("screen").toDataURL("image/png")')
        with open(os.path.join(OUTPUT_DIR, name + '-canvas.png'), 'wb') as f:
            f.write(base64.b64decode(data.split(',', 1)[1]))

    def download_records(self):
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        self.driver.find_element(By.ID, 'download').click()
        path = os.path.join(self.downloads, 'TLYBRECS.DAT')
        self.wait_for('the download', lambda: os.path.exists(path) and os.path.getsize(path) > 0)
        time.sleep(0.3)
        with open(path, 'rb') as f:
            return f.read()

    def load_records(self, path):
        self.js('document.getElementById("load-file").hidden = false')
        self.driver.find_element(By.ID, 'load-file').send_keys(path)

    def load_records_and_wait_for_restart(self, path):
        self.js('window.loadedBefore = true')
        self.load_records(path)
        self.wait_for('the page to start again', lambda: self.js(
            'return !window.loadedBefore && !!window.tallybrook && window.tallybrook.readyMs !== null'))

    def saved_level_in_new_page(self):
        """The addition level of the first record as a fresh copy of the page
        finds it stored (None without a record of Ann Lee)."""
        self.driver.get(self.base + '?test')
        self.wait_for('the page to load', lambda: self.js('return window.tallybrook.readyMs !== null'))
        table = decode_records(self.download_records())
        if record_name(table, 0) != ('Ann', 'Lee'):
            return None
        return slot_level(table, 0, SLOT_ADD)

    # --- Tests (in name order, on one browser profile) -------------------------

    def test_1_a_new_child_plays_a_set_and_leaves(self):
        self.open('')
        self.assertIn('Press a key to start', self.js('return document.getElementById("start").innerText'))
        self.assertIn('p', self.js('return document.querySelector(".hint").innerText'))
        self.start_program()
        self.assertTrue(self.has_text('Please be sure the Num Lock key is ON'))

        # The notice beeps three times at 680 Hz for 200 ms on the program's
        # clock, and so on the sound graph (the title's tunes come before it).
        # A machine too busy to wake the page in time lengthens a tone.
        tones = [line.split(' ', 1) for line in self.trace() if re.match(r'^\d+ (tone \d+|silence)$', line)]
        notice = [(int(a[0]), int(b[0])) for a, b in zip(tones, tones[1:])
                  if a[1] == 'tone 680' and b[1] == 'silence'][-3:]
        self.assertEqual([off - on for on, off in notice], [200, 200, 200], tones[-8:])
        log = self.js('return window.tallybrook.soundLog')
        self.assertEqual([change['hz'] for change in log[-6:]], [680, 0] * 3)
        for on, off in zip(log[-6::2], log[-5::2]):
            self.assertIsNotNone(on['at'], 'no sound graph')
            self.assertGreaterEqual(off['at'] - on['at'], 0.199)
            self.assertLess(off['at'] - on['at'], 0.3)
        self.assertEqual(self.js('return window.tallybrook.sound.wave.type'), 'square')

        self.press(Keys.SPACE)
        self.assertTrue(self.has_text('Type your FIRST name, and press <Enter>:'))
        self.press('Ann', Keys.ENTER)
        self.press('Lee', Keys.ENTER)
        self.assertTrue(self.has_text('The name Ann Lee'))
        self.press('y')
        self.assertTrue(self.has_text('  Press 1, 2, 3, or 4   ( Esc = Exit    ALT-F9 = Options, Help )'))
        self.screenshot('main-menu-vga')
        canvas = self.js('var c = document.getElementById("screen");'
                         'return [c.width, c.height, c.clientWidth, c.clientHeight]')
        self.assertEqual(canvas[:2], [640, 480])
        self.assertAlmostEqual(canvas[2] / canvas[3], 4 / 3, delta=0.01)

        # Addition: one set of four block sums, each answered right.
        self.press('2')
        self.press('1')
        for _ in range(4):
            answer = read_equation(self.trace())
            self.press(str(answer), Keys.ENTER)
        self.assertTrue(self.has_text('Very good, Ann'))

        # Another tab hides the page: the program saves the records, which a
        # second copy of the page finds in the browser's storage.
        playing = self.driver.current_window_handle
        self.driver.switch_to.new_window('tab')
        self.wait_for('the records saved', lambda: self.saved_level_in_new_page() == 2)
        self.driver.close()
        self.driver.switch_to.window(playing)

        # The sub-menu, the main menu, the exit question: 'y' leaves.
        self.press(Keys.ESCAPE)
        self.press(Keys.ESCAPE)
        self.assertTrue(self.has_text('Exit Tallybrook 1+2 ?'))
        ActionChains(self.driver).send_keys('y').perform()
        self.wait_for('the program to end', lambda: self.js('return window.tallybrook.status') is not None)
        self.assertEqual(self.js('return window.tallybrook.status'), 0)

    def test_2_the_reloaded_page_finds_the_child_and_the_records_download(self):
        self.open('')
        self.start_program()
        self.press(Keys.SPACE)
        self.assertTrue(self.has_text('Is this'))
        self.assertTrue(self.has_text('Ann Lee ?'))

        data = self.download_records()
        table = decode_records(data)
        self.assertEqual(len(table), TABLE_SIZE)
        self.assertEqual(record_name(table, 0), ('Ann', 'Lee'))
        self.assertEqual(slot_level(table, 0, SLOT_ADD), 2)

        # The desktop program reads the downloaded file.
        work = tempfile.mkdtemp(prefix='tallybrook-desktop-')
        try:
            with open(os.path.join(work, 'TLYBRECS.DAT'), 'wb') as f:
                f.write(data)
            trace_path = os.path.join(work, 'trace.txt')
            run = subprocess.run([PROGRAM, '--headless', '--keys', '-', '--trace', trace_path],
                                 input=b'Space "y" Esc "y"', cwd=work, timeout=120)
            self.assertEqual(run.returncode, 0)
            with open(trace_path) as f:
                texts = [parse_text(line.rstrip('\n')) for line in f]
            strings = [t[3] for t in texts if t]
            self.assertIn('Ann Lee ?', strings)
            self.assertIn('Hello again', strings)
            with open(os.path.join(work, 'TLYBRECS.DAT'), 'rb') as f:
                self.assertEqual(f.read(), data)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        shutil.copy(os.path.join(self.downloads, 'TLYBRECS.DAT'), os.path.join(self.profile, 'saved.dat'))

    def test_3_a_file_that_is_no_records_file_is_refused(self):
        self.open('')
        kept = self.download_records()
        bogus = os.path.join(self.profile, 'notes.txt')
        with open(bogus, 'w') as f:
            f.write('Ann Lee 4\n' * 200)
        self.load_records(bogus)
        self.wait_for('the refusal', lambda: any('not a Tallybrook records file' in m
                                                 for m in self.js('return window.tallybrook.messages')))
        self.assertEqual(self.download_records(), kept)

        # A records file is taken, and the page starts again with it.
        fresh = bytearray(kept)
        fresh[0:3] = b'Bob'
        path = os.path.join(self.profile, 'other.dat')
        with open(path, 'wb') as f:
            f.write(fresh)
        self.load_records_and_wait_for_restart(path)
        self.assertEqual(self.download_records(), bytes(fresh))
        self.load_records_and_wait_for_restart(os.path.join(self.profile, 'saved.dat'))
        self.assertEqual(self.download_records(), kept)

    def test_4_the_main_menu_on_a_two_colour_adapter(self):
        self.open('&adapter=cga')
        self.start_program()
        self.press(Keys.SPACE)
        self.press('y')
        self.assertTrue(self.has_text('  Press 1, 2, 3, or 4   ( Esc = Exit    ALT-F9 = Options, Help )'))
        canvas = self.js('var c = document.getElementById("screen");'
                         'return [c.width, c.height, c.clientWidth, c.clientHeight]')
        self.assertEqual(canvas[:2], [640, 200])
        self.assertAlmostEqual(canvas[2] / canvas[3], 4 / 3, delta=0.01)
        self.screenshot('main-menu-cga')


if __name__ == '__main__':
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    SITE_DIR, PROGRAM, OUTPUT_DIR = (os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
