#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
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
from selenium.webdriver.support.ui import Select
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

SITE_DIR, PROGRAM, OUTPUT_DIR = (None, None, None)

RECORD_SIZE = 508
TABLE_SIZE = 3 * RECORD_SIZE
PROGRESS_OFFSET = 18 + 18 + 12 * 12 + 12 * 20   # the progress slots in a record
SLOT_ADD = 1
WANT_ANY = 1 << 19     # the program's reads take any key
SUB_MENU_KEYS = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 12)   # 1, 2, 3 and Esc
STEP_TIMEOUT = 90   # seconds; the program runs in real time on a busy machine
# The byte each on-screen key types: the byte of its key on a keyboard.
KEY_BYTES = dict({str(d): 48 + d for d in range(10)},
                 **{'OK': 13, 'Backspace': 8, 'Yes': 121, 'No': 110, 'Esc': 27, 'Space': 32})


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
    """The sum on the screen (in a row or in a column): the texts since the
    last clear, the numbers placed by the sign and the "=", the missing one
    answered."""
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
    across = equals_x is not None and any(ty == y for _, ty, _ in numbers)
    for x, ty, value in numbers:
        if across:
            if ty != y:
                continue
            if x < sign_x:
                first = value
            elif x < equals_x:
                second = value
            else:
                result = value
        elif ty < y - 20:      # a column sum: the first number above the sign's row,
            first = value
        elif ty <= y + 20:     # the second beside the sign,
            second = value
        else:                  # the result under the line
            result = value
    if first is None:
        return {'+': lambda: result - second, '-': lambda: result + second, 'x': lambda: result // second}[sign]()
    if second is None:
        return {'+': lambda: result - first, '-': lambda: first - result, 'x': lambda: result // first}[sign]()
    return {'+': lambda: first + second, '-': lambda: first - second, 'x': lambda: first * second}[sign]()


def poll(check, timeout):
    """check()'s first true value within timeout seconds, else None."""
    end = time.time() + timeout
    while time.time() < end:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    return None


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    requested = []   # the paths asked for, in order

    def log_message(self, *args):
        pass

    def do_GET(self):
        QuietHandler.requested.append(self.path)
        super().do_GET()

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
        cls.start_browser()

    @classmethod
    def start_browser(cls):
        """Headless Chromium with a profile and a downloads folder of its own."""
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
        # The console, for the tests that look for what the browser refused.
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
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
        value = poll(check, timeout)
        if value:
            return value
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
        self.adults('download')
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

    def adults(self, button):
        """Clicks a button of the adults' menu, opening it first."""
        if not self.js('return document.getElementById("adults").open'):
            self.driver.find_element(By.CSS_SELECTOR, '#adults summary').click()
        self.driver.find_element(By.ID, button).click()

    def tap(self, element):
        """A finger's tap on the element: touch events only, no keys."""
        rect = self.js('var r = arguments[0].getBoundingClientRect();'
                       'return [r.left + r.width / 2, r.top + r.height / 2]', element)
        point = [{'x': rect[0], 'y': rect[1]}]
        self.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': point})
        self.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})

    def reads_since(self, count):
        """The bytes read after the first `count` key reads, once the
        program waits again after the last of them; None before."""
        t = self.trace()
        keys = [i for i, line in enumerate(t) if re.match(r'^\d+ key \d+$', line)]
        if len(keys) <= count or not any(line.endswith(' wait-key') for line in t[keys[-1] + 1:]):
            return None
        return [int(t[i].split(' ')[2]) for i in keys[count:]]

    def tap_key(self, label):
        """Taps the on-screen key with this label, waits for the program
        to read it and wait again, and checks the byte it read: the key's
        byte on the keyboard."""
        keys = self.driver.find_elements(By.CSS_SELECTOR, '#key-grid button')
        for key in keys:
            if key.text == label or key.get_attribute('aria-label') == label:
                before = len([line for line in self.trace() if re.match(r'^\d+ key \d+$', line)])
                self.tap(key)
                self.sent += 1
                read = self.wait_for('the program to read the key %r' % label, lambda: self.reads_since(before))
                if label in KEY_BYTES:
                    self.assertEqual(read[0], KEY_BYTES[label], 'the key %r' % label)
                return
        self.fail('no key %r among %s (wanted %s)' % (label, [k.text for k in keys],
                                                     self.js('return window.tallybrook.keysWanted')))

    def keys_on_screen(self):
        return [k.text for k in self.driver.find_elements(By.CSS_SELECTOR, '#key-grid button')]

    def level_in_download(self, slot=SLOT_ADD, record=0):
        return slot_level(decode_records(self.download_records()), record, slot)

    def play_addition_set(self, answer, go_on=None, choose=None):
        """Addition from the sub-menu: sums (as many as the level asks), each
        answered by answer(number), until the program is back at the sub-menu
        after a set's praise. A wait for the space bar between sums is
        answered by go_on(); back at the sub-menu without the praise (a first
        try that is not scored), addition is chosen again by choose()."""
        for _ in range(60):
            wanted = self.js('return window.tallybrook.keysWanted')
            if wanted == SUB_MENU_KEYS:
                if self.praised():
                    return
                (choose or (lambda: self.press('1')))()
                continue
            if wanted & WANT_ANY:
                (go_on or (lambda: self.press(Keys.SPACE)))()
                continue
            try:
                value = read_equation(self.trace())
            except TypeError:
                self.fail('no sum on the screen: %s' % [line for line in self.trace()[-300:] if ' text ' in line and '"?"' not in line][-30:])
            answer(value)
        self.fail('no praise for the set; the trace ends with %s' % self.trace()[-20:])

    def praised(self):
        return any(t and t[3].startswith('Very good, ') for t in map(parse_text, self.trace()[-400:]))

    def to_main_menu(self):
        self.open('')
        self.start_program()
        self.press(Keys.SPACE)
        self.press('y')
        self.assertTrue(self.has_text('  Press 1, 2, 3, or 4   ( Esc = Exit    ALT-F9 = Options, Help )'),
                        self.trace()[-30:])

    def canvas_matches_program(self, keys, adapter, from_row=0):
        """The canvas against the desktop program's own picture of the same
        screen: the same keys typed on the records the page holds. Rows above
        from_row (a share of the height) and a tenth of the width at either
        side are left out."""
        work = tempfile.mkdtemp(prefix='tallybrook-picture-')
        try:
            with open(os.path.join(work, 'TLYBRECS.DAT'), 'wb') as f:
                f.write(self.download_records())
            subprocess.run([PROGRAM, '--headless', '--adapter', adapter, '--keys', '-', '--screenshots', 'pics'],
                           input=keys.encode(), cwd=work, timeout=120, capture_output=True)
            pictures = sorted(os.listdir(os.path.join(work, 'pics')))
            with open(os.path.join(work, 'pics', pictures[-1]), 'rb') as f:
                png = 'data:image/png;base64,' + base64.b64encode(f.read()).decode()
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return self.driver.execute_async_script('''
            var done = arguments[arguments.length - 1];
            var png = arguments[0], fromRow = arguments[1];
            var image = new Image();
            image.onload = function () {
              var shown = document.getElementById('screen');
              var w = shown.width, h = shown.height;
              if (image.width !== w || image.height !== h) { done('size ' + image.width + 'x' + image.height); return; }
              var other = document.createElement('canvas');
              other.width = w; other.height = h;
              var c = other.getContext('2d');
              c.drawImage(image, 0, 0);
              var want = c.getImageData(0, 0, w, h).data;
              var got = shown.getContext('2d').getImageData(0, 0, w, h).data;
              var compared = 0;
              for (var i = Math.floor(h * fromRow) * w * 4; i < want.length; ++i) {
                var x = Math.floor(i / 4) % w;
                if (x < w / 10 || x >= w - w / 10) continue;   // the title's figures pass by the sides
                ++compared;
                if (want[i] !== got[i]) {
                  var at = Math.floor(i / 4);
                  done('pixel ' + (at % w) + ',' + Math.floor(at / w) + ': ' +
                       Array.from(got.slice(at * 4, at * 4 + 3)) + ' not ' + Array.from(want.slice(at * 4, at * 4 + 3)));
                  return;
                }
              }
              done(compared > 0 ? 'same' : 'nothing compared');
            };
            image.src = png;''', png, from_row)

    # --- Tests (in name order, on one browser profile) -------------------------

    def test_1_a_new_child_plays_a_set_and_leaves(self):
        self.open('')
        self.assertIn('Press a key to start', self.js('return document.getElementById("start").innerText'))
        self.assertIn('p', self.js('return document.querySelector(".hint").innerText'))
        self.start_program()
        self.assertTrue(self.has_text('Please be sure the Num Lock key is ON'))
        self.assertTrue(any(line.endswith(' keys any') for line in self.trace()))

        # The notice beeps three times at 680 Hz for 200 ms on the program's
        # clock, and so on the sound graph (the title's tunes come before it).
        # A machine too busy to wake the page in time lengthens a tone.
        tones = [line.split(' ', 1) for line in self.trace() if re.match(r'^\d+ (tone \d+|silence)$', line)]
        notice = [(int(a[0]), int(b[0])) for a, b in zip(tones, tones[1:])
                  if a[1] == 'tone 680' and b[1] == 'silence'][-3:]
        for on, off in notice:
            self.assertGreaterEqual(off - on, 200, tones[-8:])
            self.assertLess(off - on, 260, tones[-8:])
        log = self.js('return window.tallybrook.soundLog')
        self.assertEqual([change['hz'] for change in log[-6:]], [680, 0] * 3)
        for on, off in zip(log[-6::2], log[-5::2]):
            self.assertIsNotNone(on['at'], 'no sound graph')
            self.assertGreaterEqual(off['at'] - on['at'], 0.199)
            self.assertLess(off['at'] - on['at'], 0.3)
        self.assertEqual(self.js('return window.tallybrook.sound.wave.type'), 'square')

        # The canvas shows the notice exactly as the desktop program draws
        # it, every pixel in its colour (the title above it has moved on
        # differently in real time).
        self.assertEqual(self.canvas_matches_program('', 'vga', 0.7), 'same')

        self.press(Keys.SPACE)
        self.assertTrue(self.has_text('Type your FIRST name, and press <Enter>:'))
        self.press('Ann', Keys.ENTER)
        self.press('Lee', Keys.ENTER)
        self.assertTrue(self.has_text('The name Ann Lee'))
        self.press('y')
        self.assertTrue(self.has_text('  Press 1, 2, 3, or 4   ( Esc = Exit    ALT-F9 = Options, Help )'))
        told = [line.split(' ', 1)[1] for line in self.trace() if re.match(r'^\d+ keys ', line)]
        self.assertEqual(told[-1], 'keys 1234 esc options')
        self.screenshot('main-menu-vga')
        canvas = self.js('var c = document.getElementById("screen");'
                         'return [c.width, c.height, c.clientWidth, c.clientHeight]')
        self.assertEqual(canvas[:2], [640, 480])
        self.assertAlmostEqual(canvas[2] / canvas[3], 4 / 3, delta=0.01)
        # A whole number of device pixels for each picture pixel: every line
        # as thick as every other.
        scale = self.js('return [window.tallybrook.scale, window.devicePixelRatio,'
                        'document.getElementById("screen").getBoundingClientRect().width]')
        self.assertEqual(scale[0]['x'], int(scale[0]['x']))
        self.assertEqual(scale[2] * scale[1], 640 * scale[0]['x'])

        # Addition: one set of four block sums, each answered right. The set
        # is kept at once: the download has the new level without leaving.
        self.press('2')
        self.press('1')
        self.play_addition_set(lambda answer: self.press(str(answer), Keys.ENTER))
        self.assertEqual(self.level_in_download(), 2)

        # The sub-menu, the main menu, the exit question: 'y' leaves, and the
        # page says so only once the records are stored.
        self.press(Keys.ESCAPE)
        self.press(Keys.ESCAPE)
        self.assertTrue(self.has_text('Exit Tallybrook 1+2 ?'))
        ActionChains(self.driver).send_keys('y').perform()
        self.wait_for('the program to end', lambda: self.js('return window.tallybrook.status') is not None)
        self.assertEqual(self.js('return window.tallybrook.status'), 0)
        self.assertTrue(self.js('return window.tallybrook.storedAtEnd'))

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
        self.assertIn('Last downloaded:', self.js('return document.getElementById("last-download").textContent'))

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

        # A records file is taken only when the adult says so; the question
        # names the children in it, their levels, and levels out of bounds.
        fresh = bytearray(kept)
        fresh[0:3] = b'Bob'
        at = PROGRESS_OFFSET + 2 * 6   # Bob's subtraction level
        fresh[at:at + 2] = (40).to_bytes(2, 'little')
        path = os.path.join(self.profile, 'other.dat')
        with open(path, 'wb') as f:
            f.write(fresh)
        self.load_records(path)
        self.wait_for('the question', lambda: self.js('return document.getElementById("load-dialog").open'))
        self.assertIn('Bob Lee', self.js('return window.tallybrook.loadQuestion'))
        self.assertIn('Subtract', self.js('return document.getElementById("load-warning").textContent'))
        self.driver.find_element(By.ID, 'load-cancel').click()
        self.wait_for('the answer', lambda: any('unchanged' in m for m in self.js('return window.tallybrook.messages')))
        self.assertEqual(self.download_records(), kept)

        self.js('window.loadedBefore = true')
        self.load_records(path)
        self.wait_for('the question', lambda: self.js('return document.getElementById("load-dialog").open'))
        self.driver.find_element(By.ID, 'load-replace').click()
        self.wait_for('the page to start again', lambda: self.js(
            'return !window.loadedBefore && !!window.tallybrook && window.tallybrook.readyMs !== null'))
        self.assertEqual(self.download_records(), bytes(fresh))
        self.load_records(os.path.join(self.profile, 'saved.dat'))
        self.wait_for('the question', lambda: self.js('return document.getElementById("load-dialog").open'))
        self.js('window.loadedBefore = true')
        self.driver.find_element(By.ID, 'load-replace').click()
        self.wait_for('the page to start again', lambda: self.js(
            'return !window.loadedBefore && !!window.tallybrook && window.tallybrook.readyMs !== null'))
        self.assertEqual(self.download_records(), kept)

    def test_4_the_main_menu_on_a_two_colour_adapter(self):
        self.open('&adapter=cga')
        self.start_program()
        self.assertEqual(self.canvas_matches_program('', 'cga', 0.7), 'same')
        self.press(Keys.SPACE)
        self.press('y')
        self.assertTrue(self.has_text('  Press 1, 2, 3, or 4   ( Esc = Exit    ALT-F9 = Options, Help )'))
        canvas = self.js('var c = document.getElementById("screen");'
                         'return [c.width, c.height, c.clientWidth, c.clientHeight]')
        self.assertEqual(canvas[:2], [640, 200])
        self.assertAlmostEqual(canvas[2] / canvas[3], 4 / 3, delta=0.01)
        self.screenshot('main-menu-cga')

    def test_5_a_set_survives_the_tab_closed_or_left_at_once(self):
        # Left for another address right after a set that raised a level.
        self.to_main_menu()
        before = self.level_in_download()
        self.press('2')
        self.press('1')
        self.play_addition_set(lambda answer: self.press(str(answer), Keys.ENTER))
        self.driver.get('about:blank')
        self.open('')
        self.assertEqual(self.level_in_download(), before + 1)

        # The visible tab closed right after such a set.
        first = self.driver.current_window_handle
        self.driver.get('about:blank')
        self.driver.switch_to.new_window('tab')
        self.to_main_menu()
        self.press('2')
        self.press('1')
        self.play_addition_set(lambda answer: self.press(str(answer), Keys.ENTER))
        self.driver.close()
        self.driver.switch_to.window(first)
        self.open('')
        self.assertEqual(self.level_in_download(), before + 2)

    def test_6_a_second_tab_is_told_and_may_take_over(self):
        self.to_main_menu()
        playing = self.driver.current_window_handle
        before = self.level_in_download()
        self.driver.switch_to.new_window('tab')
        self.driver.get(self.base + '?test')
        self.wait_for('the notice', lambda: self.js(
            'return !document.getElementById("elsewhere").hidden && window.tallybrook.lock === "elsewhere"'))
        self.assertIsNone(self.js('return window.tallybrook.readyMs'))
        self.assertIn('another tab', self.js('return document.getElementById("elsewhere-text").textContent'))

        # The first tab plays a set meanwhile.
        taking = self.driver.current_window_handle
        self.driver.switch_to.window(playing)
        self.press('2')
        self.press('1')
        self.play_addition_set(lambda answer: self.press(str(answer), Keys.ENTER))

        # The second takes over: the first stops, its set kept, and writes
        # nothing more.
        self.driver.switch_to.window(taking)
        self.driver.find_element(By.ID, 'play-here').click()
        self.wait_for('the records', lambda: self.js('return window.tallybrook.readyMs !== null'))
        self.assertEqual(self.level_in_download(), before + 1)
        self.driver.switch_to.window(playing)
        self.wait_for('the first tab to stop', lambda: self.js('return window.tallybrook.lock === "elsewhere"'))
        saves = self.js('return window.tallybrook.saves')
        ActionChains(self.driver).send_keys(Keys.ESCAPE, Keys.ESCAPE, 'y').perform()
        time.sleep(1)
        self.assertEqual(self.js('return window.tallybrook.saves'), saves)
        self.assertIsNone(self.js('return window.tallybrook.status'))
        self.driver.close()
        self.driver.switch_to.window(taking)
        self.assertEqual(self.level_in_download(), before + 1)

    def test_7_the_report_in_the_page(self):
        self.open('')
        windows = set(self.driver.window_handles)
        self.adults('report')
        self.wait_for('the report', lambda: set(self.driver.window_handles) - windows)
        report = (set(self.driver.window_handles) - windows).pop()
        here = self.driver.current_window_handle
        self.driver.switch_to.window(report)
        try:
            self.wait_for('the report text', lambda: 'Ann Lee' in self.driver.page_source)
            # Ann's sets of addition (top level 9) are there, with their share right.
            self.assertRegex(self.driver.page_source, r'level \d+ of 9, \d+% right')
        finally:
            self.driver.close()
            self.driver.switch_to.window(here)

    def test_8_mute_button_and_an_unknown_adapter(self):
        self.open('&adapter=bogus')
        self.assertTrue(any('no adapter "bogus"' in m for m in self.js('return window.tallybrook.messages')))
        self.start_program()
        self.assertEqual(self.js('return [document.getElementById("screen").width,'
                                 'document.getElementById("screen").height]'), [640, 480])
        mute = self.driver.find_element(By.ID, 'mute')
        self.assertEqual((mute.text, mute.get_attribute('aria-pressed')), ('Sound: on', 'false'))
        self.assertEqual(self.js('return window.tallybrook.sound.master.gain.value'), 1)
        mute.click()
        self.assertEqual((mute.text, mute.get_attribute('aria-pressed')), ('Sound: off', 'true'))
        self.assertEqual(self.js('return window.tallybrook.sound.master.gain.value'), 0)

        # Silent for a while, the sound graph sleeps; the next tone wakes it.
        self.wait_for('the sound to sleep', lambda: self.js(
            'return window.tallybrook.sound.context.state === "suspended"'), timeout=20)
        self.js('Module.tbSpeaker(440, 0); Module.tbSpeaker(0, 100)')
        self.wait_for('the sound to wake', lambda: self.js(
            'return window.tallybrook.sound.context.state === "running"'), timeout=20)

        self.open('')
        mute = self.driver.find_element(By.ID, 'mute')
        self.assertEqual((mute.text, mute.get_attribute('aria-pressed')), ('Sound: off', 'true'))
        mute.click()
        self.assertEqual((mute.text, mute.get_attribute('aria-pressed')), ('Sound: on', 'false'))

    def test_9_a_save_kept_only_in_local_storage_is_taken_at_the_next_start(self):
        # A tab closed before IndexedDB had the last save: localStorage holds
        # it, with a higher count of saves, and the next start takes it.
        self.open('')
        kept = self.download_records()
        # Every save is in localStorage too, the same bytes.
        copy = self.js('return JSON.parse(localStorage.getItem("tallybrook-records-copy"))')
        self.assertEqual(base64.b64decode(copy['bytes']), kept)
        self.assertEqual(copy['saves'], self.js('return window.tallybrook.saves'))
        table = bytearray(decode_records(kept))
        at = PROGRESS_OFFSET + SLOT_ADD * 6
        table[at:at + 2] = (7).to_bytes(2, 'little')
        newer = bytes(table).replace(b'\n', b'\r\n')
        stored = self.js('return window.tallybrook.storedSaves')
        put = ('localStorage.setItem("tallybrook-records-copy", JSON.stringify({saves: arguments[0],'
               'bytes: arguments[1]}))')
        self.js(put, stored + 3, base64.b64encode(bytes(newer)).decode())
        self.open('')
        self.assertEqual(self.level_in_download(), 7)

        # One save newer is newer too: the tab closed during the last save.
        table[at:at + 2] = (8).to_bytes(2, 'little')
        stored = self.js('return window.tallybrook.storedSaves')
        self.js(put, stored + 1, base64.b64encode(bytes(table).replace(b'\n', b'\r\n')).decode())
        self.open('')
        self.assertEqual(self.level_in_download(), 8)

        # An older copy, one of the same save, or one that is no records
        # file, is left alone.
        stored = self.js('return window.tallybrook.storedSaves')
        for saves, copy in ((stored - 1, kept), (stored, kept), (stored + 3, b'Ann Lee 4\n' * 200)):
            self.js(put, saves, base64.b64encode(bytes(copy)).decode())
            self.open('')
            self.assertEqual(self.level_in_download(), 8, 'a copy of save %d beside %d' % (saves, stored))

    def test_9_c_hiding_the_page_saves_the_records(self):
        # Another tab in front hides this one, which the browser may then
        # close with no further word: the records are saved while it is
        # hidden, though the program only waits at the main menu. The other
        # tab, of the same site, sees the browser's storage.
        self.to_main_menu()
        playing = self.driver.current_window_handle
        saves = self.js('return window.tallybrook.saves')
        self.driver.switch_to.new_window('tab')
        self.driver.get(self.base + 'manifest.webmanifest')
        kept = ('return [JSON.parse(localStorage.getItem("tallybrook-records-copy")).saves,'
                '        parseInt(localStorage.getItem("tallybrook-records-saves"), 10)]')
        try:
            saved = poll(lambda: self.js(kept) == [saves + 1] * 2, 30)
        finally:
            self.driver.close()
            self.driver.switch_to.window(playing)
        self.assertTrue(saved, 'no save while the page was hidden')
        self.assertEqual(self.js('return [window.tallybrook.saves, window.tallybrook.storedSaves]'), [saves + 1] * 2)
        copy = self.js('return JSON.parse(localStorage.getItem("tallybrook-records-copy"))')
        self.assertEqual(base64.b64decode(copy['bytes']), self.download_records())

    def test_9_d_a_held_key_is_one_key(self):
        # Esc held at a sub-menu, as the browser sends it: one press, then
        # repeats. Only the press is a key: the child is back at the main
        # menu, not at the exit question or beyond it.
        self.to_main_menu()
        self.press('3')
        keys_before = sum(1 for line in self.trace() if re.match(r'^\d+ key \d+$', line))
        self.js("""
            for (let i = 0; i <= 15; ++i)
              window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', code: 'Escape', repeat: i > 0,
                                                                 bubbles: true, cancelable: true}));""")
        self.sent += 1
        self.wait_for_key_read()
        keys = [line.split()[2] for line in self.trace() if re.match(r'^\d+ key \d+$', line)][keys_before:]
        self.assertEqual(keys, ['27'])
        self.assertTrue(self.has_text('  Press 1, 2, 3, or 4   ( Esc = Exit    ALT-F9 = Options, Help )'))
        self.assertFalse(self.has_text("'y' = yes     'n'= no"))

    def test_9_e_a_language_chosen_for_the_page_is_remembered(self):
        # An adult chooses Spanish under "For adults": the program speaks it
        # from its next start, in this page and the next one opened.
        self.open('')
        select = self.driver.find_element(By.ID, 'language')
        self.assertEqual(select.get_attribute('value'), '')
        self.driver.find_element(By.CSS_SELECTOR, '#adults summary').click()
        Select(select).select_by_value('es')
        try:
            self.open('')
            self.assertEqual(self.driver.find_element(By.ID, 'language').get_attribute('value'), 'es')
            self.start_program()
            self.press(Keys.SPACE)
            self.press('y')
            self.assertTrue(self.has_text('  Pulsa 1, 2, 3 o 4   ( Esc = Salir    ALT-F9 = Opciones, Ayuda )'),
                            self.trace()[-30:])
        finally:
            self.js("localStorage.removeItem('tallybrook-language')")

    def test_9_b_read_aloud_fetches_its_voice_only_when_switched_on(self):
        said = lambda: [line.split(' say ', 1)[1] for line in self.trace() if ' say "' in line]
        voice_fetched = lambda: [p for p in QuietHandler.requested if p.startswith('/speech/')]
        del QuietHandler.requested[:]
        self.to_main_menu()
        self.press('2')
        self.assertEqual(said(), [])
        self.assertEqual(voice_fetched(), [])
        self.assertEqual(self.js('return window.tallybrook.speech.said.length'), 0)

        # Switched on at the sub-menu: the program speaks from the next
        # question on, and the worker makes sound for it.
        self.adults('read-aloud')
        self.assertEqual(self.driver.find_element(By.ID, 'read-aloud').get_attribute('aria-pressed'), 'true')
        self.press('1')
        self.wait_for('a spoken question', lambda: said())
        spoken = self.wait_for('the voice to make the question', lambda: self.js(
            'var s = window.tallybrook.speech.said; var q = s[s.length - 1];'
            'return q && q.madeMs !== null ? q : null'))
        self.assertIn(spoken['text'], [line.strip('"') for line in said()])
        self.assertGreater(spoken['seconds'], 0.5)          # a whole sentence, not a click
        self.assertGreater(spoken['peak'], 3000)             # and not silence
        # The words give word events at their places in the text (counted
        # from 1), in order, from the first word on. The synthesiser may give
        # a number said as several words more than one, and says a short
        # word with the next as one ("in the" in "Fill in the ones box"),
        # so most words, not every one, have an event of their own.
        word_starts = [m.start() + 1 for m in re.finditer(r'\S+', spoken['text'])]
        event_places = [w['at'] for w in spoken['words']]
        heard = set(event_places) & set(word_starts)
        self.assertIn(word_starts[0], heard, spoken)
        self.assertGreaterEqual(len(heard), 0.75 * len(word_starts), spoken)
        self.assertEqual(event_places, sorted(event_places))
        self.assertIn('/speech/espeak-ng.data', voice_fetched())
        # The repeat key is on the screen's keys and says the question again.
        before = len(said())
        self.press(Keys.F1)
        self.wait_for('the question again', lambda: len(said()) > before)
        self.assertEqual(said()[-1], said()[before - 1])
        again = self.wait_for('the voice to make it again', lambda: self.js(
            'var s = window.tallybrook.speech.said; var q = s[s.length - 1];'
            'return q && q.madeMs !== null && q.id > arguments[0] ? q : null', spoken['id']))
        for name, q in (('the first sentence (the voice loading)', spoken), ('the same again', again)):
            print('\nread aloud in the page, %s: first piece %.0f ms after say, playing from %.0f ms, '
                  'made in %.0f ms for %.2f s of speech' % (name, q['firstPieceMs'], q['startsMs'],
                                                          q['madeMs'], q['seconds']))

        # Remembered: the next page starts the program speaking; switched off
        # again for the tests after this one.
        self.open('')
        self.assertEqual(self.driver.find_element(By.ID, 'read-aloud').get_attribute('textContent'),
                         'Read aloud: on')
        self.start_program()
        self.press(Keys.SPACE)
        self.wait_for('the sign-in question said', lambda: any(line.startswith('"Is this ') for line in said()))
        self.adults('read-aloud')
        self.assertEqual(self.driver.find_element(By.ID, 'read-aloud').get_attribute('textContent'),
                         'Read aloud: off')


class TouchTest(PageTest):
    """A tablet: no keyboard, only taps and the tablet's own keyboard in the
    name field (which types text, not keys). A profile of its own."""

    def layout(self, width, height, name):
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': 2, 'mobile': True})
        time.sleep(0.3)
        self.screenshot(name)
        boxes = self.js('''
            function box(id) { var r = document.getElementById(id).getBoundingClientRect();
                               return [r.left, r.top, r.right, r.bottom]; }
            var small = Array.from(document.querySelectorAll('#key-grid button'))
              .filter(function (b) { var r = b.getBoundingClientRect(); return r.width < 48 || r.height < 48; });
            return {screen: box('screen'), keys: box('keys'), stage: box('stage'), small: small.length,
                    touch: getComputedStyle(document.querySelector('#key-grid button')).touchAction};''')
        screen, keys = boxes['screen'], boxes['keys']
        self.assertEqual(boxes['small'], 0, name)
        self.assertEqual(boxes['touch'], 'manipulation')
        self.assertLessEqual(keys[2], width + 1, name)
        self.assertLessEqual(keys[3], height + 1, name)
        if width > height:
            self.assertGreaterEqual(keys[0], screen[2] - 1, name)   # beside the picture
        else:
            self.assertGreaterEqual(keys[1], screen[3] - 1, name)   # below it
        self.assertAlmostEqual((screen[2] - screen[0]) / (screen[3] - screen[1]), 4 / 3, delta=0.01)

    def test_1_a_child_plays_with_taps_only(self):
        self.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': 1024, 'height': 768, 'deviceScaleFactor': 2, 'mobile': True})
        self.open('')
        self.tap(self.driver.find_element(By.ID, 'start'))
        self.wait_for_key_read()
        self.assertTrue(self.has_text('Please be sure the Num Lock key is ON'))
        self.assertFalse(self.js('return document.getElementById("keys").hidden'))
        self.tap(self.driver.find_element(By.ID, 'screen'))   # "any key": a tap on the picture
        self.sent += 1
        self.wait_for_key_read()

        # A new child: the name typed in the text field as a tablet's keyboard
        # does it (the text changes; no key events), Enter on the keys.
        self.assertTrue(self.has_text('Type your FIRST name, and press <Enter>:'))
        field = self.driver.find_element(By.ID, 'name-field')
        self.assertTrue(field.is_displayed())
        for name in ('Mia', 'Sanz'):
            self.js('var f = arguments[0]; f.value = arguments[1];'
                    'f.dispatchEvent(new InputEvent("input", {inputType: "insertText", data: arguments[1]}))',
                    field, name)
            self.sent += len(name)
            self.tap_key('OK')
        self.assertTrue(self.has_text('The name Mia Sanz'))
        self.tap_key('Yes')
        self.assertEqual(self.keys_on_screen(), ['1', '2', '3', '4', 'Esc'])
        self.layout(1024, 768, 'ipad-landscape-menu')
        self.layout(768, 1024, 'ipad-portrait-menu')

        # A set of addition on the number pad.
        self.tap_key('2')
        self.tap_key('1')
        self.assertEqual(self.keys_on_screen()[:12], ['1', '2', '3', '4', '5', '6', '7', '8', '9', '\u232b', '0', 'OK'])
        self.layout(390, 844, 'phone-portrait-sum')
        self.layout(844, 390, 'phone-landscape-sum')
        self.layout(1024, 768, 'ipad-landscape-sum')
        def tap_answer(answer):
            for digit in str(answer):
                self.tap_key(digit)
            # An entry that its last digit fills ends there, without OK.
            if 'OK' in self.keys_on_screen():
                self.tap_key('OK')
        self.play_addition_set(tap_answer, lambda: self.tap_key('Space'), lambda: self.tap_key('1'))
        self.assertTrue(self.has_text('Very good, Mia'))
        self.wait_for('the sub-menu', lambda: self.keys_on_screen() == ['1', '2', '3', 'Esc'])
        self.tap_key('Esc')
        self.tap_key('Esc')
        self.assertTrue(self.has_text('Exit Tallybrook 1+2 ?'))
        keys = self.driver.find_elements(By.CSS_SELECTOR, '#key-grid button')
        self.tap([k for k in keys if k.text == 'Yes'][0])
        self.wait_for('the program to end', lambda: self.js('return window.tallybrook.status') is not None)
        self.assertEqual(self.js('return window.tallybrook.status'), 0)
        table = decode_records(self.download_records())
        self.assertEqual(record_name(table, 0), ('Mia', 'Sanz'))
        self.assertEqual(slot_level(table, 0, SLOT_ADD), 2)

    # The keyboard's tests are not run again on the tablet.
    test_1_a_new_child_plays_a_set_and_leaves = None
    test_2_the_reloaded_page_finds_the_child_and_the_records_download = None
    test_3_a_file_that_is_no_records_file_is_refused = None
    test_4_the_main_menu_on_a_two_colour_adapter = None
    test_5_a_set_survives_the_tab_closed_or_left_at_once = None
    test_6_a_second_tab_is_told_and_may_take_over = None
    test_7_the_report_in_the_page = None
    test_8_mute_button_and_an_unknown_adapter = None
    test_9_a_save_kept_only_in_local_storage_is_taken_at_the_next_start = None
    test_9_b_read_aloud_fetches_its_voice_only_when_switched_on = None
    test_9_c_hiding_the_page_saves_the_records = None


if __name__ == '__main__':
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    SITE_DIR, PROGRAM, OUTPUT_DIR = (os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
