#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Read aloud in the web page, served by scripts/serve_web.py to headless
Chromium (Debian's chromium, chromedriver and python3-selenium):

- the bytes the server sends when read aloud is switched on (the voice and
  its worker, compressed) and that it sends none before;
- for sentences of the program, once the voice has loaded: the time from
  say() to the first piece of sound reaching the page and to its playing,
  and the worker's time to make the whole sentence beside its length (the
  processor the voice takes while speaking).

    /usr/bin/python3 bench/page_speech.py [SITE_DIR]     (default build-web/site)
"""

import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_load import Log, headless_chromium, logging_server, wait  # noqa: E402

SENTENCES = [
    '3 plus 4 equals?',
    'What number comes after 17?',
    'What time is it?',
    'Tom has 12 crayons. Mia has 7 crayons. How many crayons do they have together?',
    'Is this Ann Lee?',
]
VOICE = "{name: 'en-us', wordsPerMinute: 130, pitch: 55, volume: 100, gainPercent: 70, wordGap10ms: 1}"


def main():
    site = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build-web/site')
    log = Log()
    server = logging_server(site, log)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = 'http://127.0.0.1:%d/?test' % server.server_address[1]
    profile = tempfile.mkdtemp(prefix='tallybrook-bench-')
    driver = headless_chromium(profile, '--autoplay-policy=no-user-gesture-required')
    try:
        driver.get(url)
        wait(driver, 'return window.tallybrook && window.tallybrook.readyMs !== null')
        time.sleep(1)
        before = [r for r in log.take() if r[0].startswith('/speech/')]
        print('read aloud off: %d requests for the voice' % len(before))
        # The sound graph as the start key opens it, then read aloud on.
        driver.execute_script("window.dispatchEvent(new KeyboardEvent('keydown', {key: ' ', code: 'Space'}))")
        driver.execute_script("document.getElementById('read-aloud').click()")
        said = 0
        rows = []
        for sentence in [SENTENCES[0]] + SENTENCES * 3:
            driver.execute_script('Module.tbSay(arguments[0], %s)' % VOICE, sentence)
            said += 1
            q = wait(driver, 'var s = window.tallybrook.speech.said;'
                             'return s.length >= %d && s[%d].madeMs !== null ? s[%d] : null' % (said, said - 1, said - 1))
            rows.append(q)
            time.sleep(q['seconds'] + 0.2)
        voice = [r for r in log.take() if r[0].startswith('/speech/')]
        print('read aloud switched on: %d bytes in %d responses (%s)' % (
            sum(r[2] for r in voice), len(voice), ', '.join(r[0] for r in voice)))
        first, rest = rows[0], rows[1:]
        print('first sentence, the voice loading: first piece %.0f ms after say' % first['firstPieceMs'])
        print('later sentences (%d): first piece after say: median %.0f ms, max %.0f ms; playing from: median %.0f ms' % (
            len(rest), statistics.median(r['firstPieceMs'] for r in rest), max(r['firstPieceMs'] for r in rest),
            statistics.median(r['startsMs'] for r in rest)))
        made = sum(r['madeMs'] for r in rest)
        length = sum(r['seconds'] for r in rest) * 1000
        print('the worker made %.1f s of speech in %.0f ms: %.1f %% of one core while speaking' % (
            length / 1000, made, 100 * made / length))
        print('peak sample %d of 32767' % max(r['peak'] for r in rows))
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == '__main__':
    main()
