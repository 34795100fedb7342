#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The report's pages in a real browser (headless Chromium driven through
chromedriver) at the widths people read them at: a window of 800, 950 and
1280 pixels, a tablet and a phone held upright. At each, nothing scrolls
sideways and every line of the levels over time lies inside the window; a
screenshot of each is kept.

    /usr/bin/python3 tests/report/report_widths.py OUTPUT_DIR PAGE...

Run by the report's browser tests (report_page_test.cpp), which make the
pages. Prints what does not fit and ends with status 1 then.
"""

import os
import shutil
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

# (name, width, height, mobile): a tablet's and a phone's viewport held
# upright, with their own scale and the page's viewport rule.
WIDTHS = [('800', 800, 900, False), ('950', 950, 900, False), ('1280', 1280, 900, False),
          ('tablet', 768, 1024, True), ('phone', 390, 844, True)]

MEASURE = '''
var root = document.documentElement;
var lines = Array.from(document.querySelectorAll('svg.levels')).map(function (svg) {
  var r = svg.getBoundingClientRect();
  return [svg.querySelector('title').textContent, r.left, r.right];
});
var wide = Array.from(document.body.querySelectorAll('*')).filter(function (e) {
  var r = e.getBoundingClientRect();
  return r.width > 0 && (r.right > root.clientWidth + 0.5 || r.left < -0.5);
}).slice(0, 5).map(function (e) { return e.tagName + '.' + e.className + ': ' + e.textContent.slice(0, 60); });
return {scroll: root.scrollWidth, client: root.clientWidth, inner: window.innerWidth, lines: lines, wide: wide};
'''


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    output, pages = sys.argv[1], sys.argv[2:]
    os.makedirs(output, exist_ok=True)
    profile = tempfile.mkdtemp(prefix='tallybrook-report-profile-')
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ('--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--disable-dev-shm-usage', '--user-data-dir=' + profile):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    faults = []
    try:
        for page in pages:
            stem = os.path.splitext(os.path.basename(page))[0]
            for name, width, height, mobile in WIDTHS:
                driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                    'width': width, 'height': height, 'deviceScaleFactor': 2 if mobile else 1, 'mobile': mobile})
                driver.get('file://' + os.path.abspath(page))
                seen = driver.execute_script(MEASURE)
                where = '%s at %s' % (stem, name)
                print('%s: scrollWidth %d, clientWidth %d, innerWidth %d, %d lines of levels' % (
                    where, seen['scroll'], seen['client'], seen['inner'], len(seen['lines'])))
                if seen['inner'] != width:
                    faults.append('%s: the window is %d wide, not %d' % (where, seen['inner'], width))
                if seen['scroll'] > seen['client']:
                    faults.append('%s: scrolls sideways (%d > %d): %s' % (
                        where, seen['scroll'], seen['client'], '; '.join(seen['wide'])))
                for title, left, right in seen['lines']:
                    if left < 0 or right > seen['client']:
                        faults.append('%s: the line "%s" lies outside the window (%d to %d)' % (
                            where, title, left, right))
                driver.save_screenshot(os.path.join(output, '%s-%s.png' % (stem, name)))
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    for fault in faults:
        print('FAULT ' + fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
