#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page of a class on the school server, in a real browser (headless
Chromium through chromedriver): the real tallybrook-server with a data
directory of its own, a teacher made with its add-teacher command, a class
and its roster made through the API; then a child taps a name and plays, and
the server holds the new level; three children of one group play at once on
three devices, each on their own record; a second device on the same child
is told that the name plays elsewhere; a set played offline arrives once the
network is back; a change made elsewhere stops the play; the teacher's page
signs in and shows the class and its report.

    /usr/bin/python3 tests/web/server_page_test.py SITE_DIR BUILD_DIR OUTPUT_DIR

SITE_DIR is the page built by scripts/build-web.sh, BUILD_DIR the build
holding tallybrook-server (skipped, saying so, when it has none).
Screenshots of the name buttons and the teacher's class page, at the sizes
of a desktop, a tablet and a phone in both orientations, go to OUTPUT_DIR.
"""

import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_test  # noqa: E402  (its browser and its key driving)
from page_test import decode_records, record_name, slot_level, SLOT_ADD  # noqa: E402

SITE_DIR, BUILD_DIR, OUTPUT_DIR = (None, None, None)
TEACHER, PASSWORD = 'mrs.day', 'a long enough password'
# Group 1: Ann, Ben, Cara; group 2: Dev and the longest name the records hold.
ROSTER = 'first,last\nAnn,Lee\nBen,Ode\nCara,Moss\nDev,Patel\nAlexandrina-Maria,Featherstonehaugh\n'
NAMES = ['Ann Lee', 'Ben Ode', 'Cara Moss', 'Dev Patel', 'Alexandrina-Maria Featherstonehaugh']
ELSEWHERE = 'This name is playing on another device. Finish there first, or ask the teacher.'
SIZES = [(1280, 800, 'desktop'), (1024, 768, 'tablet-landscape'), (768, 1024, 'tablet-portrait'),
         (390, 844, 'phone-portrait'), (844, 390, 'phone-landscape')]


class Api:
    """The server's JSON API as a teacher (the session cookie and its CSRF
    token) or as a device of the class (no cookie)."""

    def __init__(self, base):
        self.base = base
        self.cookie = None
        self.csrf = None

    def call(self, method, path, body=None, headers=None):
        headers = dict(headers or {})
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
            headers['Content-Type'] = 'application/json'
        elif isinstance(body, str):
            body = body.encode()
        elif body is None and method != 'GET':
            body = b''   # a length of 0, as a browser sends
        if self.cookie:
            headers['Cookie'] = self.cookie
        if self.csrf and method != 'GET':
            headers['X-CSRF-Token'] = self.csrf
        request = urllib.request.Request(self.base + path, data=body, method=method, headers=headers)
        try:
            with urllib.request.urlopen(request, timeout=30) as response:
                return response.status, response.read(), response.headers
        except urllib.error.HTTPError as error:
            return error.code, error.read(), error.headers

    def json(self, method, path, body=None, headers=None):
        status, data, _ = self.call(method, path, body, headers)
        return status, json.loads(data) if data else None

    def login(self, name, password):
        status, data, headers = self.call('POST', '/api/teacher/login', {'name': name, 'password': password})
        assert status == 200, (status, data)
        self.cookie = headers['Set-Cookie'].split(';', 1)[0]
        self.csrf = json.loads(data)['csrf']


class ServerPageTest(page_test.PageTest):
    """One server and one browser for the whole class; the tests run in
    order, each on what the one before left."""

    @classmethod
    def setUpClass(cls):
        server = os.path.join(BUILD_DIR, 'tallybrook-server')
        if not os.access(server, os.X_OK):
            raise unittest.SkipTest('there is no %s: build the dev preset with the server first' % server)
        cls.data = tempfile.mkdtemp(prefix='tallybrook-server-data-')
        made = subprocess.run([server, '--data', cls.data, 'add-teacher', TEACHER], input=PASSWORD + '\n',
                              capture_output=True, text=True, timeout=60)
        assert made.returncode == 0, made
        cls.server_command = [server, '--data', cls.data, '--listen', '127.0.0.1:0', '--site', SITE_DIR]
        cls.start_server()
        cls.teacher = Api(cls.root)
        cls.teacher.login(TEACHER, PASSWORD)
        status, made = cls.teacher.json('POST', '/api/teacher/classes', {'name': 'Room 4 <b>&</b>'})
        assert status == 201, (status, made)
        cls.class_id, cls.code = made['id'], made['code']
        status, report = cls.teacher.json('POST', '/api/teacher/classes/%d/roster' % cls.class_id, ROSTER,
                                          {'Content-Type': 'text/csv'})
        assert status == 200 and len(report['added']) == 5, (status, report)
        cls.children = {c['first']: c for c in report['added']}
        page_test.OUTPUT_DIR = OUTPUT_DIR
        cls.start_browser()

    @classmethod
    def start_server(cls, port=0):
        command = cls.server_command[:]
        command[command.index('--listen') + 1] = '127.0.0.1:%d' % port
        cls.running = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        line = cls.running.stdout.readline().strip()
        assert line.startswith('listening on 127.0.0.1:'), line
        cls.port = int(line.rsplit(':', 1)[1])
        cls.root = 'http://127.0.0.1:%d' % cls.port
        cls.base = cls.root + '/'

    @classmethod
    def stop_server(cls):
        cls.running.kill()
        cls.running.wait(timeout=30)
        cls.running.stdout.close()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.stop_server()
        shutil.rmtree(cls.profile, ignore_errors=True)
        shutil.rmtree(cls.downloads, ignore_errors=True)
        shutil.rmtree(cls.data, ignore_errors=True)

    # --- Helpers ---------------------------------------------------------------

    def class_state(self):
        return self.js('return window.tallybrook.classMode')

    def open_class(self):
        self.driver.get(self.base + '?test&class=' + self.code)
        self.wait_for('the names', lambda: self.js(
            'return document.querySelectorAll("#class-names button.name").length') == 5)
        self.sent = 0

    def name_button(self, first):
        for button in self.driver.find_elements(By.CSS_SELECTOR, '#class-names button.name'):
            if button.find_element(By.CSS_SELECTOR, '.first').text == first:
                return button
        self.fail('no name button for %s' % first)

    def tap_name_and_sign_in(self, first, answers):
        """Taps the name; the program starts on that child's records by
        itself and asks "Is this ...?": answers, in order."""
        self.name_button(first).click()
        self.wait_for('the program', lambda: self.js('return window.tallybrook.startMs !== null'))
        self.wait_for_key_read()          # the Num Lock notice
        self.press(Keys.SPACE)
        for answer in answers:
            self.press(answer)
        self.assertTrue(self.has_text('  Press 1, 2, 3, or 4   ( Esc = Exit    ALT-F9 = Options, Help )'))

    def play_a_set(self):
        self.press('2')
        self.press('1')
        self.play_addition_set(lambda answer: self.press(str(answer), Keys.ENTER))

    def server_group(self, group):
        status, data, headers = self.teacher.call(
            'GET', '/api/teacher/classes/%d/groups/%d/records' % (self.class_id, group))
        self.assertEqual(status, 200)
        return decode_records(data)

    def server_level(self, first):
        child = self.children[first]
        return slot_level(self.server_group(child['group']), child['slot'], SLOT_ADD)

    def child_view(self, first):
        """The child as the teacher's class page has them: version and lease."""
        status, view = self.teacher.json('GET', '/api/teacher/classes/%d' % self.class_id)
        self.assertEqual(status, 200)
        return [c for g in view['groups'] for c in g['children'] if c['first'] == first][0]

    def kept_key(self, first):
        return 'tallybrook-class-%s-child-%d' % (self.code, self.children[first]['child'])

    def wait_for(self, what, check, timeout=page_test.STEP_TIMEOUT):
        value = page_test.poll(check, timeout)
        if value:
            return value
        self.fail('timed out waiting for %s; the page says %r; the trace ends with %s' % (
            what, self.js('return document.body ? document.body.innerText.slice(0, 600) : ""'),
            self.js('return window.tallybrook ? window.tallybrook.trace.slice(-8) : []')))

    def open_teacher_class(self):
        """The teacher's page of the class, signed in."""
        self.driver.get('about:blank')   # the same address again would only move to its fragment
        self.driver.get(self.base + 'teacher.html#class=%d' % self.class_id)
        self.wait_for('the page', lambda: self.js(
            'return !document.getElementById("login-view").hidden || !document.getElementById("class-view").hidden'))
        if self.driver.find_element(By.ID, 'login-name').is_displayed():
            self.driver.find_element(By.ID, 'login-name').send_keys(TEACHER)
            self.driver.find_element(By.ID, 'login-password').send_keys(PASSWORD, Keys.ENTER)
        self.wait_for('the class', lambda: self.driver.find_elements(By.CSS_SELECTOR, '.group'))

    def child_names(self):
        """The children's names on the teacher's class page, group by group."""
        return self.js('return Array.from(document.querySelectorAll(".group .child-name"))'
                       '.map(function (e) { return e.textContent; })')

    def layouts(self, name, check):
        for width, height, size in SIZES:
            self.driver.set_window_size(width, height)
            inner = self.js('return [window.innerWidth, window.innerHeight]')
            self.driver.set_window_size(2 * width - inner[0], 2 * height - inner[1])
            time.sleep(0.3)
            os.makedirs(OUTPUT_DIR, exist_ok=True)
            self.driver.save_screenshot(os.path.join(OUTPUT_DIR, '%s-%s.png' % (name, size)))
            check(size)
        self.driver.set_window_size(1024, 860)

    def fits(self, selector, size, min_height=0):
        """Every element matching selector lies within the page's width and
        shows its whole text; none is lower than min_height."""
        boxes = self.js("""
            return Array.from(document.querySelectorAll(arguments[0])).map(function (e) {
              var r = e.getBoundingClientRect();
              return [e.textContent, r.left, r.right, r.height, e.scrollWidth <= e.clientWidth + 1];
            });""", selector)
        self.assertTrue(boxes, selector)
        width = self.js('return document.documentElement.clientWidth')
        for text, left, right, height, whole in boxes:
            self.assertGreaterEqual(left, 0, (size, text))
            self.assertLessEqual(right, width, (size, text))
            self.assertGreaterEqual(height, min_height, (size, text))
            self.assertTrue(whole, (size, text))

    def no_sideways_scrolling(self, size):
        width, client = self.js('var e = document.documentElement; return [e.scrollWidth, e.clientWidth]')
        self.assertLessEqual(width, client, size)

    # --- The child's side --------------------------------------------------------

    def test_1_a_child_taps_a_name_plays_and_the_server_holds_the_level(self):
        self.open_class()
        # The class's name as its teacher typed it (markup and all: text, never HTML).
        self.assertEqual(self.driver.find_element(By.ID, 'class-name').text, 'Room 4 <b>&</b>')
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, '#class-name b'), [])
        self.layouts('class-names', lambda size: self.fits('#class-names button.name', size, 64))

        self.assertEqual(self.server_level('Ann'), 1)
        version = self.child_view('Ann')['version']
        self.tap_name_and_sign_in('Ann', ['y'])
        self.assertIsNotNone(self.child_view('Ann')['lease'])
        self.play_a_set()
        self.wait_for('the save at the server', lambda: self.class_state()['sent'] >= 1
                      and not self.class_state()['unsent'])
        self.assertEqual(self.server_level('Ann'), 2)
        self.assertEqual(record_name(self.server_group(1), 0), ('Ann', 'Lee'))
        self.assertEqual(self.class_state()['base'], self.child_view('Ann')['version'])
        self.assertGreater(self.child_view('Ann')['version'], version)
        self.wait_for('the set in the history', lambda: self.class_state()['historySent'] >= 1)

        # The teacher options are the teacher's: not opened on a device of the class.
        self.assertFalse(self.driver.find_element(By.ID, 'options').is_displayed())
        page_test.ActionChains(self.driver).key_down(Keys.ALT).send_keys(Keys.F9).key_up(Keys.ALT).perform()
        self.wait_for('the page to say why', lambda: any(
            'teacher changes names' in m for m in self.js('return window.tallybrook.messages')))
        self.assertFalse(self.has_text('1) Activity Graph'))

        # Leaving frees the name at once.
        self.press(Keys.ESCAPE)
        self.press(Keys.ESCAPE)
        self.assertTrue(self.has_text('Exit Tallybrook 1+2 ?'))
        page_test.ActionChains(self.driver).send_keys('y').perform()
        self.wait_for('the program to end', lambda: self.js('return window.tallybrook.status') is not None)
        self.wait_for('the lease let go', lambda: self.child_view('Ann')['lease'] is None)

    def test_2_three_children_of_a_group_play_at_once_each_as_themselves(self):
        # Ann, Ben and Cara share group 1 (one records file on the desktop);
        # each taps their own name on a device of their own (a tab is a
        # device), is asked about themselves first, and plays a set while
        # the others play.
        self.assertEqual({self.children[n]['group'] for n in ('Ann', 'Ben', 'Cara')}, {1})
        before = {n: self.server_level(n) for n in ('Ann', 'Ben', 'Cara')}
        first = self.driver.current_window_handle
        tabs = []
        for name in ('Ann', 'Ben', 'Cara'):
            if tabs:
                self.driver.switch_to.new_window('tab')
            tabs.append(self.driver.current_window_handle)
            self.open_class()
            self.tap_name_and_sign_in(name, ['y'])
            self.assertTrue(self.has_text('%s !' % name), 'the greeting is for the child who tapped')
        for name in ('Ann', 'Ben', 'Cara'):
            self.assertIsNotNone(self.child_view(name)['lease'], name)
        for name, tab in zip(('Ann', 'Ben', 'Cara'), tabs):
            self.driver.switch_to.window(tab)
            self.sent = 0
            self.play_a_set()
            self.wait_for('the save at the server', lambda: self.class_state()['sent'] >= 1
                          and not self.class_state()['unsent'])
        records = self.server_group(1)
        for place, name in enumerate(('Ann', 'Ben', 'Cara')):
            self.assertEqual(slot_level(records, place, SLOT_ADD), before[name] + 1, name)
            self.assertEqual(record_name(records, place)[0], name)

        # A second device on a name that plays is told so, and can go back.
        self.driver.switch_to.new_window('tab')
        self.open_class()
        self.name_button('Cara').click()
        self.wait_for('the refusal', lambda: self.driver.find_element(By.ID, 'class-note').text == ELSEWHERE)
        back = self.driver.find_element(By.ID, 'class-back')
        self.assertTrue(back.is_displayed())
        self.assertFalse(self.driver.find_element(By.ID, 'play').is_displayed())
        self.assertIsNone(self.js('return window.tallybrook.startMs'))
        self.driver.close()
        for tab in tabs[1:]:
            self.driver.switch_to.window(tab)
            self.driver.close()
        self.driver.switch_to.window(first)
        for name in ('Ben', 'Cara'):
            self.wait_for('%s let go' % name, lambda: self.child_view(name)['lease'] is None, timeout=60)

    def test_3_a_set_played_offline_arrives_when_the_network_is_back(self):
        self.open_class()
        self.tap_name_and_sign_in('Ann', ['y'])
        before = self.server_level('Ann')
        version = self.child_view('Ann')['version']
        offline = {'offline': True, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1}
        self.driver.execute_cdp_cmd('Network.enable', {})
        self.driver.execute_cdp_cmd('Network.emulateNetworkConditions', offline)
        try:
            self.play_a_set()
            self.wait_for('the save kept unsent', lambda: self.class_state()['unsent'])
            self.assertTrue(self.driver.find_element(By.ID, 'class-status').is_displayed())
            time.sleep(3)   # a few failed tries
            # Each failed try waits longer before the next (1 s, 2 s, 4 s, ...).
            self.assertGreaterEqual(self.class_state()['retryMs'], 4000)
            self.assertEqual(self.child_view('Ann')['version'], version)
            self.assertEqual(self.server_level('Ann'), before)
            # The copy kept in this browser holds the set.
            kept = self.js('return JSON.parse(localStorage.getItem(arguments[0]))', self.kept_key('Ann'))
            self.assertTrue(kept['unsent'])
            self.assertEqual(kept['base'], version)
            self.assertEqual(slot_level(decode_records(page_test.base64.b64decode(kept['bytes'])), 0, SLOT_ADD),
                             before + 1)
        finally:
            self.driver.execute_cdp_cmd('Network.emulateNetworkConditions', dict(offline, offline=False))
        self.wait_for('the set at the server', lambda: not self.class_state()['unsent'], timeout=90)
        self.assertEqual(self.server_level('Ann'), before + 1)
        self.assertFalse(self.driver.find_element(By.ID, 'class-status').is_displayed())

    def test_4_the_server_away_and_back_on_the_same_address(self):
        self.open_class()
        self.tap_name_and_sign_in('Ben', ['y'])
        before = self.server_level('Ben')
        self.stop_server()
        self.play_a_set()
        self.wait_for('the save kept unsent', lambda: self.class_state()['unsent'])
        time.sleep(6)
        # The browser never went offline: the page tried again by itself, each
        # time a little later (1 s, 2 s, 4 s), beside the sends of the set's
        # records and its history line.
        self.assertGreaterEqual(self.class_state()['failedSends'], 4)
        self.start_server(self.port)
        self.teacher.login(TEACHER, PASSWORD)   # whether sessions outlive the server or not
        self.wait_for('the set at the server', lambda: not self.class_state()['unsent'], timeout=90)
        self.assertEqual(self.server_level('Ben'), before + 1)

    def test_4_b_an_unsent_copy_of_older_records_is_not_played(self):
        # This browser kept a save it never sent, made on a version the
        # server has moved past (the teacher changed the records since): the
        # server's records are played, and the page says why.
        self.open_class()
        version = self.child_view('Cara')['version']
        server_level = self.server_level('Cara')
        group = self.server_group(1)
        cara = bytearray(group[2 * 508:3 * 508])
        place = 420 + 6 * SLOT_ADD
        cara[place:place + 2] = (server_level + 5).to_bytes(2, 'little')
        kept = bytes(cara) + bytes(2 * 508)   # the device's file: Cara first, two empty places
        self.js('localStorage.setItem(arguments[0], JSON.stringify({base: arguments[1], unsent: true, history: "", '
                'bytes: arguments[2]}))', self.kept_key('Cara'), version - 1,
                page_test.base64.b64encode(encode_table(kept)).decode())
        self.tap_name_and_sign_in('Cara', ['y'])
        self.assertTrue(any('never sent' in m for m in self.js('return window.tallybrook.messages')))
        played = decode_records(bytes(self.js('return Array.from(Module.FS.readFile("/records/TLYBRECS.DAT"))')))
        self.assertEqual(slot_level(played, 0, SLOT_ADD), server_level)

    def test_5_records_changed_elsewhere_stop_the_play(self):
        self.open_class()
        self.tap_name_and_sign_in('Dev', ['y'])
        # The teacher puts another file in Dev's group while Dev plays.
        status, _, _ = self.teacher.call('PUT', '/api/teacher/classes/%d/groups/2/records' % self.class_id,
                                         encode_table(self.server_group(2)))
        self.assertEqual(status, 204)
        version = self.child_view('Dev')['version']
        level = self.server_level('Dev')
        self.play_a_set()
        self.wait_for('the play stopped', lambda: self.class_state()['stopped'])
        notice = self.driver.find_element(By.ID, 'elsewhere')
        self.assertTrue(notice.is_displayed())
        self.assertIn('changed', notice.text)
        self.assertEqual(self.driver.find_element(By.ID, 'play-here').text, 'Back to the names')
        # Nothing was merged over the teacher's file, and no key plays on.
        self.assertEqual(self.child_view('Dev')['version'], version)
        self.assertEqual(self.server_level('Dev'), level)
        self.assertIsNone(self.js('return localStorage.getItem(arguments[0])', self.kept_key('Dev')))
        self.wait_for('the name let go', lambda: self.child_view('Dev')['lease'] is None)

    # --- The teacher's side ------------------------------------------------------

    def test_6_the_teachers_page_shows_the_class_and_its_report(self):
        status, _, _ = self.teacher.call('POST', '/api/teacher/classes/%d/children/%d/release' % (
            self.class_id, self.children['Dev']['child']))
        self.assertEqual(status, 204)
        self.driver.get(self.base + 'teacher.html')
        self.wait_for('the sign-in', lambda: self.driver.find_element(By.ID, 'login-name').is_displayed())
        self.driver.find_element(By.ID, 'login-name').send_keys(TEACHER)
        self.driver.find_element(By.ID, 'login-password').send_keys('wrong password', Keys.ENTER)
        self.wait_for('the refusal', lambda: 'Wrong name or password.' in self.driver.find_element(
            By.ID, 'login-error').text, timeout=30)
        password = self.driver.find_element(By.ID, 'login-password')
        password.clear()
        password.send_keys(PASSWORD, Keys.ENTER)
        self.wait_for('the classes', lambda: self.driver.find_elements(By.CSS_SELECTOR, '#class-list button'))
        self.driver.find_elements(By.CSS_SELECTOR, '#class-list button')[0].click()
        self.wait_for('the class', lambda: self.driver.find_elements(By.CSS_SELECTOR, '.group'))
        self.assertEqual(self.driver.find_element(By.ID, 'class-title').text, 'Room 4 <b>&</b>')
        self.assertEqual(self.child_names(), NAMES)
        self.assertIn('?class=' + self.code, self.driver.find_element(By.ID, 'class-address').text)
        self.layouts('teacher-class', lambda size: self.fits('#class-view button', size))

        # The report, in a tab of its own: Ann's addition level from the server.
        first = self.driver.current_window_handle
        self.driver.find_element(By.ID, 'open-report').click()
        self.wait_for('the report tab', lambda: len(self.driver.window_handles) > 1)
        self.driver.switch_to.window([h for h in self.driver.window_handles if h != first][0])
        try:
            self.wait_for('the report', lambda: 'Ann Lee' in self.js('return document.body ? document.body.innerText : ""'))
            text = self.js('return document.body.innerText')
            self.assertIn('Ben Ode', text)
            # The report as the server serves it, from a phone up: nothing
            # scrolls sideways.
            self.layouts('teacher-report', self.no_sideways_scrolling)
        finally:
            self.driver.close()
            self.driver.switch_to.window(first)
        status, data, _ = self.teacher.call('GET', '/api/teacher/classes/%d/report?format=csv' % self.class_id)
        self.assertEqual(status, 200)
        rows = list(csv.DictReader(io.StringIO(data.decode('utf-8-sig'))))
        ann = [row for row in rows if row['Student'] == 'Ann Lee' and row['Activity'] == 'Add']
        self.assertEqual([int(row['Level']) for row in ann], [self.server_level('Ann')], rows[:3])
        self.assertGreater(self.server_level('Ann'), 1)

    def test_7_the_teacher_adds_and_deletes_a_child_and_releases_a_lease(self):
        # A lease held by some device: the class view shows it with a Release button.
        for child in self.children.values():
            status, _, _ = self.teacher.call('POST', '/api/teacher/classes/%d/children/%d/release' % (
                self.class_id, child['child']))
            self.assertEqual(status, 204)
        status, _ = Api(self.root).json('POST', '/api/play/%s/children/%d/lease' % (
            self.code, self.children['Dev']['child']), {'device': 'cart-7'})
        self.assertEqual(status, 200)
        self.open_teacher_class()
        self.layouts('teacher-lease', lambda size: self.fits('#class-view button', size))
        release = self.driver.find_elements(By.CSS_SELECTOR, '.group .release')
        self.assertEqual(len(release), 1)
        self.assertEqual(release[0].get_attribute('aria-label'), 'Release Dev Patel')
        release[0].click()
        self.wait_for('the lease let go', lambda: self.child_view('Dev')['lease'] is None)

        # A child typed in, with a name that is markup.
        self.driver.find_element(By.ID, 'add-first').send_keys('<i>Eve</i>')
        self.driver.find_element(By.ID, 'add-last').send_keys('Ray', Keys.ENTER)
        self.wait_for('the new child', lambda: '<i>Eve</i> Ray' in self.child_names())
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, '.group i'), [])

        # Deleting asks first; no answer deletes nothing.
        def delete_button():
            for row in self.driver.find_elements(By.CSS_SELECTOR, '.group li'):
                if 'Eve' in row.find_element(By.CSS_SELECTOR, '.child-name').text:
                    return row.find_element(By.CSS_SELECTOR, '.delete')
        delete_button().click()
        dialog = self.driver.find_element(By.ID, 'confirm-dialog')
        self.assertIn('records are deleted too', dialog.text)
        self.driver.find_element(By.ID, 'confirm-no').click()
        self.assertEqual(len(self.child_names()), 6)
        delete_button().click()
        self.driver.find_element(By.ID, 'confirm-yes').click()
        self.wait_for('the child gone', lambda: '<i>Eve</i> Ray' not in self.child_names())
        self.assertEqual(self.child_names(), NAMES)


    def test_8_every_answer_has_a_content_security_policy_the_pages_keep(self):
        # The pages, their files and the API's answers, found or not.
        paths = ['/', '/?class=' + self.code, '/teacher.html', '/page.js', '/class.js', '/sw.js',
                 '/api/play/' + self.code, '/api/play/nothing-here', '/nothing.js']
        for path in paths:
            status, _, headers = Api(self.root).call('GET', path)
            policy = headers.get('Content-Security-Policy') or ''
            self.assertIn("default-src 'self'", policy, path)
            self.assertNotIn('unsafe-inline', policy, path)
        # Everything the tests above did ran under it: the browser refused nothing.
        refused = [entry['message'] for entry in self.driver.get_log('browser')
                   if 'Content Security Policy' in entry['message']]
        self.maxDiff = None
        self.assertEqual(refused, [])


def encode_table(table):
    return table.replace(b'\n', b'\r\n')


# page_test.py's own tests are not run here.
for _name in [n for n in dir(page_test.PageTest) if n.startswith('test_')]:
    setattr(ServerPageTest, _name, None)


if __name__ == '__main__':
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    SITE_DIR, BUILD_DIR, OUTPUT_DIR = (os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
